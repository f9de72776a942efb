#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "templates/template_matching.h"

// The compiled form of a Headline Template or an Internal News Template. An address
// reference ("%u1%") gives its field as AddressForAttribute makes it.
struct ReferenceToken {
  enum class Kind { Literal, RawReference, ReducedReference, AddressReference };
  Kind kind = Kind::Literal;
  std::string literal;        // Literal only
  std::int32_t field = 0;     // references only: field number, at least 1

  friend bool operator==(const ReferenceToken&, const ReferenceToken&) = default;
};

using ReferenceTemplate = std::vector<ReferenceToken>;

ReferenceTemplate CompileReferenceTemplate(std::string_view text);

// One headline per round of consecutive fields; none of them empty. Address references
// are made absolute against |page_address|, the address the page was read from.
std::vector<std::string> BuildHeadlines(std::string_view headline_template, const FieldList& fields,
                                        std::string_view page_address = {});
std::vector<std::string> BuildHeadlines(const ReferenceTemplate& tokens, const FieldList& fields,
                                        std::string_view page_address = {});

// One line from absolute field references; out-of-range references add nothing.
std::string BuildNews(std::string_view news_template, const FieldList& fields, std::string_view page_address = {});
std::string BuildNews(const ReferenceTemplate& tokens, const FieldList& fields, std::string_view page_address = {});
