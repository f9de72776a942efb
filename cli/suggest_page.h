#pragma once

#include <string>

#include "fetch/charset.h"

// A page as the suggestion reads it: downloaded as a check downloads it (or read from a
// file) and decoded from its charset to UTF-8, so that an example typed in UTF-8 is
// found in a page written in any encoding.
struct SuggestPage {
  std::string Text;
  std::string Address;  // where it was read from, after redirects; empty for a file
  std::string Charset;  // the encoding's name
  CharsetSource Source = CharsetSource::Default;
};

// |label| names no encoding: said on stderr as "tarvo COMMAND: ...".
bool CharsetLabelIsKnown(const std::string& command, const std::string& label);

// Each false after saying why on stderr. |charset_label| (may be empty) takes the place
// of what the page says of itself.
bool DownloadSuggestPage(const std::string& command, const std::string& url, const std::string& charset_label,
                         SuggestPage& out);
bool ReadSuggestPage(const std::string& command, const std::string& path, const std::string& charset_label,
                     SuggestPage& out);
