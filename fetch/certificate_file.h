#pragma once

#include <string>

// A file of certificates (PEM) that https downloads trust beside the system's, for a
// private server with a certificate of its own. Native builds only: WinInet trusts what
// Windows trusts.

// Checks that |path| can be read and has every later download trust it; false when it
// cannot be read. Set before the downloads start.
bool UseCertificateFile(const std::string& path);
// The file given to UseCertificateFile, or empty.
std::string CertificateFile();
