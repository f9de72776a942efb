#include "templates/reference_template.h"

#include <algorithm>
#include <cstring>

#include "templates/address_reference.h"
#include "templates/text_reduction.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AppendLiteral(ReferenceTemplate& tokens, std::string_view text) {
  if (tokens.empty() || tokens.back().kind != ReferenceToken::Kind::Literal) {
    tokens.push_back(ReferenceToken{});
  }
  tokens.back().literal.append(text);
}

// 32-bit signed arithmetic that wraps, as the field numbers are read and used.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

ReferenceTemplate CompileReferenceTemplate(std::string_view t) {
  ReferenceTemplate tokens;
  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n) {
    if (t[i] != '%') {
      const std::size_t next = std::min(t.find('%', i), n);
      AppendLiteral(tokens, t.substr(i, next - i));
      i = next;
      continue;
    }
    if (i + 1 == n) break;  // a trailing "%" is nothing
    const char after = t[i + 1];
    if (after == '%') {
      AppendLiteral(tokens, "%");
      i += 2;
      continue;
    }
    std::size_t digits = i + 1;
    auto kind = ReferenceToken::Kind::RawReference;
    if (after == 'n') {
      if (i + 2 == n) break;  // a trailing "%n" is nothing
      if (!IsDigit(t[i + 2])) {
        i += 3;
        continue;
      }
      kind = ReferenceToken::Kind::ReducedReference;
      digits = i + 2;
    } else if (after == 'u' && i + 2 < n && IsDigit(t[i + 2])) {
      // Only "%u" and a digit: any other "%u" is dropped with its "u", as it always was.
      kind = ReferenceToken::Kind::AddressReference;
      digits = i + 2;
    } else if (!IsDigit(after)) {
      i += 2;
      continue;
    }
    // The last character is never a digit: a reference always has a closing character.
    std::uint32_t number = 0;
    std::size_t j = digits;
    for (; j + 1 < n && IsDigit(t[j]); ++j) number = number * 10u + static_cast<std::uint32_t>(t[j] - '0');
    i = j + 1;  // the closing character, whatever it is
    if (number != 0) tokens.push_back(ReferenceToken{kind, {}, static_cast<std::int32_t>(number)});
  }
  return tokens;
}

std::vector<std::string> BuildHeadlines(std::string_view headline_template, const FieldList& fields,
                                        std::string_view page_address) {
  return BuildHeadlines(CompileReferenceTemplate(headline_template), fields, page_address);
}

std::vector<std::string> BuildHeadlines(const ReferenceTemplate& tokens, const FieldList& fields,
                                        std::string_view page_address) {
  std::vector<std::string> headlines;
  if (fields.empty()) return headlines;
  const auto count = static_cast<std::int32_t>(fields.size());
  std::int32_t widest = 1;  // fields a round usually takes, to size the list once
  std::size_t literals = 0;
  for (const ReferenceToken& token : tokens) {
    if (token.kind == ReferenceToken::Kind::Literal) literals += token.literal.size();
    else widest = std::max(widest, token.field);
  }
  headlines.reserve(std::min(fields.size(), fields.size() / static_cast<std::size_t>(widest) + 1));

  // Each text is written into one reused buffer and then copied out at its size: a
  // headline is kept for a long time, and a reduced field is often far shorter than
  // the field.
  std::string scratch(literals, '\0');
  std::int32_t base = 0;
  for (;;) {
    // A round with a reference out of range or to an empty field makes no text, but
    // every reference still counts towards where the next round starts.
    bool failed = false;
    std::int32_t high_water = base;
    std::size_t used = 0;
    for (const ReferenceToken& token : tokens) {
      if (token.kind == ReferenceToken::Kind::Literal) {
        if (!failed) {
          std::memcpy(scratch.data() + used, token.literal.data(), token.literal.size());
          used += token.literal.size();
        }
        continue;
      }
      const std::int32_t index = Wrap(std::int64_t{base} + token.field - 1);
      high_water = std::max(high_water, Wrap(std::int64_t{index} + 1));
      if (failed) continue;
      if (index < 0 || index >= count || fields[static_cast<std::size_t>(index)].empty()) {
        failed = true;
        continue;
      }
      std::string address;
      std::string_view field = fields[static_cast<std::size_t>(index)];
      if (token.kind == ReferenceToken::Kind::AddressReference) {
        address = AddressForAttribute(field, page_address);
        field = address;
      }
      // Room for the rest of the literals and this field, whose reduced form is no longer.
      if (scratch.size() < used + field.size() + literals) scratch.resize(2 * (used + field.size() + literals));
      char* const w = scratch.data() + used;
      if (token.kind == ReferenceToken::Kind::ReducedReference) {
        used = static_cast<std::size_t>(WriteReducedHtml(w, field) - scratch.data());
      } else {
        std::memcpy(w, field.data(), field.size());
        used += field.size();
      }
    }
    if (!failed && used != 0) headlines.emplace_back(scratch.data(), used);
    const bool progressed = high_water != base;
    base = high_water;
    if (!progressed || high_water >= count) break;
  }
  return headlines;
}

std::string BuildNews(std::string_view news_template, const FieldList& fields, std::string_view page_address) {
  return BuildNews(CompileReferenceTemplate(news_template), fields, page_address);
}

std::string BuildNews(const ReferenceTemplate& tokens, const FieldList& fields, std::string_view page_address) {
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
      AppendReducedHtml(news, field);
    }
  }
  return news;
}
