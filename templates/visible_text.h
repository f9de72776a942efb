#pragma once

#include <string>
#include <string_view>

// The text a browser shows for a piece of HTML, on one line: tags and comments dropped
// (with what scripts and style sheets hold), a blank where a tag breaks the line (<br>,
// a paragraph, a list item, a cell, ...), character references decoded as browsers decode
// them in text, runs of white space made one blank, trimmed. Bytes that are not markup
// pass as they are.
std::string VisibleText(std::string_view html);

// True for the tags after which a browser starts a new line or a new box (<br>, <p>,
// <li>, <td>, ...), any case.
bool BreaksTheLine(std::string_view tag_name);

// Appends the text that the character reference at |html|[at] (an ampersand) stands
// for and returns how many bytes it took; 0 when no reference starts there.
std::size_t AppendCharacterReference(std::string& out, std::string_view html, std::size_t at);
