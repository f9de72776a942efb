#include "templates/substring_search.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// How it works: a position can only start the needle when it holds the needle's first
// byte and the position needle-length - 1 later holds its last byte. Both tests run on
// a block of positions at once; the few positions that pass both compare the bytes in
// between. Pages are full of "<" and quotes, so testing one byte alone (what find does,
// through memchr) stops every few bytes, while the pair of bytes rarely matches by
// chance. The blocks are 32 bytes with AVX2 where the processor has it, else 16 with
// SSE2. A single byte is looked for in a few blocks here, then with memchr, which is
// quicker over long distances. Positions too near the end for a whole block are left
// to std::string_view.

namespace {

using FindFunction = std::size_t (*)(std::string_view, std::string_view, std::size_t);

constexpr std::size_t kNearBlocks = 4;  // blocks of a single-byte search before memchr

bool SameMiddle(const char* at, std::string_view needle) {
  // The first and last bytes already match; a piece is usually a few bytes long.
  for (std::size_t i = 1; i + 1 < needle.size(); ++i) {
    if (at[i] != needle[i]) return false;
  }
  return true;
}

#if defined(__SSE2__)

std::size_t FindPairsSse2(std::string_view haystack, std::string_view needle, std::size_t from) {
  const char* h = haystack.data();
  const std::size_t n = needle.size();
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  std::size_t i = from;
  for (; i + n + 15 <= haystack.size(); i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (SameMiddle(h + at, needle)) return at;
      mask &= mask - 1;
    }
  }
  return haystack.find(needle, i);
}

// MinGW-w64 GCC does not align the stack to 32 bytes for spilled AVX registers (GCC bug
// 54412), so the Windows build keeps to SSE2.
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define TARVO_HAVE_AVX2_SEARCH 1

__attribute__((target("avx2"))) std::size_t FindPairsAvx2(std::string_view haystack, std::string_view needle,
                                                          std::size_t from) {
  const char* h = haystack.data();
  const std::size_t n = needle.size();
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  std::size_t i = from;
  for (; i + n + 31 <= haystack.size(); i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + n - 1));
    auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (SameMiddle(h + at, needle)) return at;
      mask &= mask - 1;
    }
  }
  return FindPairsSse2(haystack, needle, i);
}
#endif

#else  // no SSE2: the same filter one position at a time

std::size_t FindPairsScalar(std::string_view haystack, std::string_view needle, std::size_t from) {
  const char* h = haystack.data();
  const std::size_t n = needle.size();
  for (std::size_t i = from; i + n <= haystack.size(); ++i) {
    if (h[i] == needle.front() && h[i + n - 1] == needle.back() && SameMiddle(h + i, needle)) return i;
  }
  return std::string_view::npos;
}

#endif  // __SSE2__

FindFunction ChoosePairSearch() {
#if defined(TARVO_HAVE_AVX2_SEARCH)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return FindPairsAvx2;
#endif
#if defined(__SSE2__)
  return FindPairsSse2;
#else
  return FindPairsScalar;
#endif
}

}  // namespace

std::size_t FindByte(std::string_view haystack, char c, std::size_t from) {
  if (from >= haystack.size()) return std::string_view::npos;
  const char* h = haystack.data();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (std::size_t blocks = kNearBlocks; blocks != 0 && i + 16 <= haystack.size(); i += 16, --blocks) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  if (i >= haystack.size()) return std::string_view::npos;
  const void* at = std::memchr(h + i, c, haystack.size() - i);
  return at == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(at) - h);
}

std::size_t FindSubstring(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (from >= haystack.size() || needle.empty()) return haystack.find(needle, from);
  if (needle.size() == 1) return FindByte(haystack, needle.front(), from);
  if (needle.size() > haystack.size() - from) return std::string_view::npos;
  // Chosen on first use: pages are matched during other objects' static initialisation.
  static const FindFunction find_pairs = ChoosePairSearch();
  return find_pairs(haystack, needle, from);
}

unsigned long long ByteMask64(const char* p, std::size_t size, char c) {
  unsigned long long mask = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  if (size >= 64) {
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i < 64; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      mask |= static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))) << i;
    }
    return mask;
  }
#endif
  for (const std::size_t n = size < 64 ? size : 64; i < n; ++i) {
    if (p[i] == c) mask |= 1ull << i;
  }
  return mask;
}
