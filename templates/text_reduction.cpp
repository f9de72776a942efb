#include "templates/text_reduction.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How it works: only "<", "&", ">", ";" and white space (bytes 1 to 32) can change the
// state. The bytes between two of them are all treated alike (copied to the result,
// added to an entity name, or dropped inside a tag), so the pass finds the next such
// byte a block at a time, handles the run before it at once, and applies the rules to
// that one byte. In visible text a single blank after a text byte is copied as it
// stands, so that a run of words is one copy.

namespace {

bool IsWhiteSpace(unsigned char c) { return c >= 1 && c <= 32; }

constexpr bool IsSpecial(unsigned char c) {
  return (c >= 1 && c <= 32) || c == '<' || c == '&' || c == '>' || c == ';';
}

struct SpecialTable {
  bool special[256] = {};
  constexpr SpecialTable() {
    for (int c = 0; c < 256; ++c) special[c] = IsSpecial(static_cast<unsigned char>(c));
  }
};
constexpr SpecialTable kSpecial;

#if defined(__SSE2__)
// Bit i: byte i stops a run. |carry| says whether the byte before the block was white
// space (or the run starts there), which makes a blank at bit 0 stop it in text.
unsigned StopMask(__m128i v, bool text, unsigned& carry) {
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(1));
  // c - 1 <= 31 unsigned is white space; a zero byte wraps to 255 and is not.
  const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(31)), shifted);
  __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
  const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
  const auto others = static_cast<unsigned>(_mm_movemask_epi8(hit));
  if (!text) return others | blanks;
  const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  const unsigned stops = others | (blanks & ~spaces) | (spaces & ((blanks << 1) | carry));
  carry = (blanks >> 15) & 1u;
  return stops;
}
#endif

// The first byte at or after |p| that stops a run, or |end|. In |text|, a blank right
// after a byte of the run does not stop it.
const char* NextStop(const char* p, const char* begin, const char* end, bool text) {
#if defined(__SSE2__)
  unsigned carry = 1;
  const char* const run = p;
  for (; end - p >= 16; p += 16) {
    const unsigned mask = StopMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), text, carry);
    if (mask != 0) return p + std::countr_zero(mask);
  }
  if (p != end && end - begin >= 16) {
    // The last block ends at the end of the input and starts before |p|.
    const auto skip = static_cast<unsigned>(16 - (end - p));
    unsigned before = 0;
    unsigned mask = StopMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), text, before);
    if (p == run && text && *p == ' ') return p;
    mask >>= skip;
    return mask != 0 ? p + std::countr_zero(mask) : end;
  }
#else
  (void)begin;
#endif
  (void)text;
  while (p != end && !kSpecial.special[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

char* WriteReducedHtml(char* const first, std::string_view html) {
  // Every input byte gives at most one output byte.
  char* w = first;
  std::string entity;
  bool in_tag = false;
  bool in_entity = false;
  bool after_blank = true;  // leading white space produces nothing

  const char* p = html.data();
  const char* const end = p + html.size();
  while (p != end) {
    const bool text = !in_tag && !in_entity;
    const char* special = NextStop(p, html.data(), end, text);
    if (special != p) {
      if (in_entity) {
        entity.append(p, static_cast<std::size_t>(special - p));
      } else if (text) {
        std::memcpy(w, p, static_cast<std::size_t>(special - p));
        w += special - p;
        after_blank = special[-1] == ' ';
      }
      if (special == end) break;
    }
    p = special + 1;

    // The order of the tests matters: "<" and "&" act everywhere, an entity closes inside
    // a tag, and white space is never part of a tag or an entity name.
    const char ch = *special;
    const auto c = static_cast<unsigned char>(ch);
    if (c == '<') {
      in_tag = true;
    } else if (c == '&') {
      in_entity = true;
      entity.clear();
    } else if (in_tag && c == '>') {
      in_tag = false;
    } else if (in_entity && c == ';') {
      // Only "&nbsp;" is decoded: a blank, after which white space adds no other. Every
      // other entity, "&lt;" and "&gt;" included, stays as written, so that a reduced
      // field never holds markup that a page only showed as text, and a blank after it
      // is kept.
      if (entity == "nbsp") {
        *w++ = ' ';
        after_blank = true;
      } else {
        *w++ = '&';
        std::memcpy(w, entity.data(), entity.size());
        w += entity.size();
        *w++ = ';';
        after_blank = false;
      }
      in_entity = false;
    } else if (IsWhiteSpace(c)) {
      if (!after_blank) *w++ = ' ';
      after_blank = true;
    } else if (in_entity) {
      entity += ch;
    } else if (!in_tag) {
      *w++ = ch;
      after_blank = false;
    }
  }
  if (in_entity) {
    *w++ = '&';
    std::memcpy(w, entity.data(), entity.size());
    w += entity.size();
  }
  if (w != first && w[-1] == ' ') --w;
  return w;
}

void AppendReducedHtml(std::string& out, std::string_view html) {
  const std::size_t start = out.size();
  out.resize(start + html.size());
  char* const end = WriteReducedHtml(out.data() + start, html);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ReduceHtml(std::string_view html) {
  std::string out;
  AppendReducedHtml(out, html);
  return out;
}
