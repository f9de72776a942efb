/*
 * Plain reference versions of two jobs: cutting a page into fields by a template, and joining
 * fields into headlines or a news line. MatchFields gives one string for each %i, and the two
 * builders take views of fields with compiled tokens, sending field text that is neither a raw nor
 * an address reference through ReduceHtml. The functions keep no state of their own between calls.
 */
#pragma once

// The page template walk and the text reduction written the plain way, one byte and one
// copied field at a time: the engine's faster forms must give exactly these results.
// Used by the fuzz targets and the tests only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "templates/address_reference.h"
#include "templates/reference_template.h"

namespace reference {

// Each pass looks for the literal text up to the next directive, and the page text skipped to
// reach it belongs to the directive before that literal. Page "a[X]b" with template "[%i]" skips
// "a" under the starting 's', then stores "X" under 'i'. There is one field for each %i, empty
// when the page has run out.
inline std::vector<std::string> MatchFields(std::string_view page, std::string_view tmpl) {
  std::vector<std::string> fields;
  std::size_t text_position = 0;
  std::size_t template_position = 0;
  char previous = 's';
  while (previous != '\0') {
    const char governing = previous;
    std::size_t marker = template_position;
    char directive = '\0';
    for (; marker < tmpl.size(); ++marker) {
      if (tmpl[marker] != '%') continue;
      // A lone % at the end of the template is left out of the piece and ends the walk.
      if (marker + 1 == tmpl.size()) break;
      const char next = tmpl[marker + 1];
      if (next == 'i' || next == 's') {
        directive = next;
        break;
      }
      // A % before any other character stays in the literal and the pair is stepped over together,
      // so the second % of "%%i" starts no directive.
      ++marker;
    }
    const std::string_view piece = tmpl.substr(template_position, marker - template_position);
    template_position = marker + 2;
    std::size_t occurrence = text_position;
    if (text_position < page.size()) {
      if (piece.empty() && directive == '\0') {
        // A directive that ends the template takes the rest of the page; searching for the empty
        // piece would match at once and give an empty span.
        occurrence = page.size();
      } else {
        occurrence = page.find(piece, text_position);
        if (occurrence == std::string_view::npos) occurrence = page.size();
      }
    }
    std::string_view span;
    if (text_position < page.size()) span = page.substr(text_position, occurrence - text_position);
    // After a miss this lies past the page end, so the later spans are all empty.
    text_position = occurrence + piece.size();
    if (governing == 'i') fields.emplace_back(span);
    previous = directive;
  }
  return fields;
}

inline std::string ReduceHtml(std::string_view html) {
  std::string out;
  std::string entity;
  bool in_tag = false;
  bool in_entity = false;
  // Starts true so that leading white space is dropped.
  bool after_blank = true;
  for (const char ch : html) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '<') {
      in_tag = true;
    } else if (c == '&') {
      in_entity = true;
      entity.clear();
    } else if (in_tag && c == '>') {
      in_tag = false;
    } else if (in_entity && c == ';') {
      if (entity == "nbsp") {
        // Added even after a blank, unlike white space: "a", a space, an nbsp entity and "b" give
        // two spaces.
        out += ' ';
        after_blank = true;
      } else {
        out += '&' + entity + ';';
        after_blank = false;
      }
      in_entity = false;
    } else if (c >= 1 && c <= 32) {
      // Tested before in_tag, so a blank inside a tag still parts the words on either side of it.
      if (!after_blank) out += ' ';
      after_blank = true;
    } else if (in_entity) {
      entity += ch;
    } else if (!in_tag) {
      out += ch;
      after_blank = false;
    }
  }
  // An entity cut off by the end of the text is put back without a semicolon: "A &B" stays "A &B".
  if (in_entity) out += '&' + entity;
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Headlines and the News line from compiled references, one appended piece at a time.
inline std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Field numbers count from 1 relative to base, and each pass moves base past the highest field
// used. With six fields and tokens for fields 1 and 2, base goes 0, 2, 4 and three headlines
// result; with five, the third pass lacks its second field and is dropped.
inline std::vector<std::string> BuildHeadlines(const ReferenceTemplate& tokens,
                                               const std::vector<std::string_view>& fields,
                                               std::string_view page_address = {}) {
  std::vector<std::string> headlines;
  if (fields.empty()) return headlines;
  const auto count = static_cast<std::int32_t>(fields.size());
  std::int32_t base = 0;
  for (;;) {
    std::string text;
    bool failed = false;
    std::int32_t high_water = base;
    for (const ReferenceToken& token : tokens) {
      if (token.kind == ReferenceToken::Kind::Literal) {
        text += token.literal;
        continue;
      }
      const std::int32_t index = Wrap(std::int64_t{base} + token.field - 1);
      if (index < 0 || index >= count || fields[static_cast<std::size_t>(index)].empty()) {
        // The pass goes on after a failure, because the remaining tokens still decide where the
        // next one starts.
        failed = true;
      } else if (token.kind == ReferenceToken::Kind::RawReference) {
        text += fields[static_cast<std::size_t>(index)];
      } else if (token.kind == ReferenceToken::Kind::AddressReference) {
        text += AddressForAttribute(fields[static_cast<std::size_t>(index)], page_address);
      } else {
        text += ReduceHtml(fields[static_cast<std::size_t>(index)]);
      }
      high_water = std::max(high_water, Wrap(std::int64_t{index} + 1));
    }
    if (!text.empty() && !failed) headlines.push_back(std::move(text));
    // A template of literals alone uses no field, so without this test it would repeat for ever.
    const bool progressed = high_water != base;
    base = high_water;
    if (!progressed || high_water >= count) break;
  }
  return headlines;
}

// A single pass with absolute field numbers: a number out of range adds nothing, while the
// literals around it stay.
inline std::string BuildNews(const ReferenceTemplate& tokens, const std::vector<std::string_view>& fields,
                             std::string_view page_address = {}) {
  std::string news;
  for (const ReferenceToken& token : tokens) {
    if (token.kind == ReferenceToken::Kind::Literal) {
      news += token.literal;
      continue;
    }
    const std::int64_t index = std::int64_t{token.field} - 1;
    if (index < 0 || index >= static_cast<std::int64_t>(fields.size())) continue;
    const std::string_view field = fields[static_cast<std::size_t>(index)];
    if (token.kind == ReferenceToken::Kind::RawReference) {
      news += field;
    } else if (token.kind == ReferenceToken::Kind::AddressReference) {
      news += AddressForAttribute(field, page_address);
    } else {
      news += ReduceHtml(field);
    }
  }
  return news;
}

}  // namespace reference
