#include "engine/reference_template.h"

#include <algorithm>
#include <cstring>

#include "engine/text_reduction.h"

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

std::vector<std::string> BuildHeadlines(std::string_view headline_template, const FieldList& fields) {
  return BuildHeadlines(CompileReferenceTemplate(headline_template), fields);
}

std::vector<std::string> BuildHeadlines(const ReferenceTemplate& tokens, const FieldList& fields) {
  std::vector<std::string> headlines;
  if (fields.empty()) return headlines;
  const auto count = static_cast<std::int32_t>(fields.size());
  std::int32_t widest = 1;  // fields a round usually takes, to size the list once
  for (const ReferenceToken& token : tokens) {
    if (token.kind != ReferenceToken::Kind::Literal) widest = std::max(widest, token.field);
  }
  headlines.reserve(std::min(fields.size(), fields.size() / static_cast<std::size_t>(widest) + 1));

  std::int32_t base = 0;
  for (;;) {
    // A round that fails makes no text, so its references are checked before any is
    // built, and the text's longest size is known before it is: a reduced field is
    // never longer than the field.
    bool failed = false;
    std::int32_t high_water = base;
    std::size_t longest = 0;
    for (const ReferenceToken& token : tokens) {
      if (token.kind == ReferenceToken::Kind::Literal) {
        longest += token.literal.size();
        continue;
      }
      const std::int32_t index = Wrap(std::int64_t{base} + token.field - 1);
      if (index < 0 || index >= count || fields[static_cast<std::size_t>(index)].empty()) {
        failed = true;
      } else {
        longest += fields[static_cast<std::size_t>(index)].size();
      }
      high_water = std::max(high_water, Wrap(std::int64_t{index} + 1));
    }
    if (!failed && longest != 0) {
      std::string text(longest, '\0');
      char* w = text.data();
      for (const ReferenceToken& token : tokens) {
        if (token.kind == ReferenceToken::Kind::Literal) {
          std::memcpy(w, token.literal.data(), token.literal.size());
          w += token.literal.size();
          continue;
        }
        const std::string_view field = fields[static_cast<std::size_t>(Wrap(std::int64_t{base} + token.field - 1))];
        if (token.kind == ReferenceToken::Kind::RawReference) {
          std::memcpy(w, field.data(), field.size());
          w += field.size();
        } else {
          w = WriteReducedHtml(w, field);
        }
      }
      text.resize(static_cast<std::size_t>(w - text.data()));
      // Headlines are kept for a long time: give back what reducing a long field saved.
      if (text.capacity() - text.size() > 64 && text.capacity() > 2 * text.size()) text.shrink_to_fit();
      if (!text.empty()) headlines.push_back(std::move(text));
    }
    const bool progressed = high_water != base;
    base = high_water;
    if (!progressed || high_water >= count) break;
  }
  return headlines;
}

std::string BuildNews(std::string_view news_template, const FieldList& fields) {
  return BuildNews(CompileReferenceTemplate(news_template), fields);
}

std::string BuildNews(const ReferenceTemplate& tokens, const FieldList& fields) {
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
    } else {
      AppendReducedHtml(news, field);
    }
  }
  return news;
}
