#pragma once

#include <string>
#include <string_view>

// Text that a build before the UTF-8 manifest stored holds the bytes of the user's ANSI
// code page. Windows now reads every "A" string as UTF-8, where such bytes would show as
// U+FFFD, so that text is converted where it is shown or handed to the system; what is
// stored keeps its bytes until the user edits it.

// |text| itself when it is UTF-8; otherwise its characters read in the user's legacy ANSI
// code page, in UTF-8. Off Windows, where no such code page exists, |text| unchanged.
std::string LegacyTextAsUtf8(std::string_view text);

