#pragma once

#include <string>
#include <string_view>

#include "base/web_address.h"

// What the program hands to the shell's "open". A site's link is opened only when it is
// a web address (IsWebAddress); an output file's path only when it does not name something
// Windows runs (a document is never a program), since an imported item file can carry any
// text.
bool IsProgramPath(std::string_view path);

struct OutputFile;

// What View opens for an output file: its document, or for one document per site the
// folder that holds them ("." for the current one); empty when the path names a program.
std::string OutputFileTarget(const OutputFile& file);
