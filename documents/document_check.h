#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What makes a written document unusable, and where.
struct DocumentProblem {
  std::size_t Offset = 0;  // of the first byte that is wrong
  std::string What;        // in a few words: "not UTF-8", "an undefined entity &eacute;", ...
};

// True for the documents that must be XML: .xml, .rss, .atom and .opml (any case).
bool IsXmlDocumentPath(std::string_view path);

// Every document must be UTF-8; one whose path says XML must also be well-formed XML 1.0
// (one root element, tags that match, attributes quoted and unique, only the five entities
// XML defines and character references to characters it allows, no "]]>" in text, no
// character it forbids). Nothing about a schema is checked.
std::optional<DocumentProblem> CheckDocument(std::string_view path, std::string_view text);

// The same check of |text| as XML alone.
std::optional<DocumentProblem> CheckWellFormedXml(std::string_view text);
