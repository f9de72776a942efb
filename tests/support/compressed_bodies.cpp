/*
 * Builds deflate, zlib and gzip bodies by hand, with no compression library. Ordinary text is not
 * made smaller: it goes into stored blocks, which the zlib and gzip forms wrap in a header and a
 * checksum. GzipBomb alone writes Huffman codes, bit by bit, to make a small body that unpacks to
 * a size of the caller's choice.
 */
#include "tests/support/compressed_bodies.h"

#include <algorithm>
#include <array>

namespace compressed_bodies {
namespace {

std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes) {
  // Built once, on the first call: entry n is the effect of eight single-bit steps on the byte n.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> made{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  // Inverted here and again on return, so a result can be passed back in to continue over the next
  // piece, starting from 0.
  crc = ~crc;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(std::string_view bytes) {
  std::uint32_t a = 1, b = 0;
  for (const char byte : bytes) {
    // Both sums stay below 65521 and so fit the 16 bits each gets in the result.
    a = (a + static_cast<unsigned char>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutLittle32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void PutBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// Stored blocks: no compression, the format's own framing.
std::string StoredBlocks(std::string_view text) {
  std::string out;
  // The body runs at least once, so empty text still gives one last block of length 0.
  do {
    // The length field has 16 bits: 70000 bytes become a block of 65535 and a last one of 4465.
    const std::size_t size = std::min<std::size_t>(text.size(), 65535);
    const bool last = size == text.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(size & 0xFF));
    out.push_back(static_cast<char>(size >> 8));
    // The length is repeated with its bits inverted, as a check for the reader.
    out.push_back(static_cast<char>(~size & 0xFF));
    out.push_back(static_cast<char>((~size >> 8) & 0xFF));
    out.append(text.substr(0, size));
    text.remove_prefix(size);
  } while (!text.empty());
  return out;
}

// Writes bits from the lowest up, as deflate packs them.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // A Huffman code goes out from its highest bit.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  std::string Finish() {
    // A last byte that is not full goes out with zeros in its upper bits.
    if (used_ != 0) out_.push_back(static_cast<char>(current_));
    return out_;
  }

 private:
  void Bit(std::uint32_t bit) {
    current_ |= bit << used_;
    if (++used_ == 8) {
      out_.push_back(static_cast<char>(current_));
      current_ = 0;
      used_ = 0;
    }
  }
  std::string out_;
  std::uint32_t current_ = 0;
  int used_ = 0;
};

std::string WrapGzip(const std::string& deflated, std::uint32_t crc, std::uint64_t size) {
  std::string out = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, '\xff'};
  out += deflated;
  PutLittle32(out, crc);
  // The trailer keeps the size modulo 2^32, so the cast is meant to drop the upper half.
  PutLittle32(out, static_cast<std::uint32_t>(size));
  return out;
}

}  // namespace

std::string RawDeflate(std::string_view text) { return StoredBlocks(text); }

std::string Gzip(std::string_view text) { return WrapGzip(StoredBlocks(text), Crc32Update(0, text), text.size()); }

std::string Zlib(std::string_view text) {
  std::string out = {'\x78', '\x01'};
  out += StoredBlocks(text);
  PutBig32(out, Adler32(text));
  return out;
}

// The size must be at least 1, as a literal is always written first.
std::string GzipBomb(std::uint64_t size) {
  // One literal, then copies of 258 bytes at distance 1, in the fixed Huffman codes.
  BitWriter bits;
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // fixed codes
  bits.Code(0x30 + 'a', 8);
  std::uint64_t made = 1;
  // For size 600 the count goes 1, 259, 517; another copy would pass 600, so 83 literals follow.
  while (made + 258 <= size) {
    bits.Code(0xC0 + (285 - 280), 8);  // length 258
    bits.Code(0, 5);                   // distance 1
    made += 258;
  }
  while (made < size) {
    bits.Code(0x30 + 'a', 8);
    ++made;
  }
  bits.Code(0, 7);  // end of block
  std::uint32_t crc = 0;
  // The checksum covers the unpacked text, taken in pieces of 65536 bytes so that it is never held
  // whole in memory.
  const std::string run(1 << 16, 'a');
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, run.size()));
    crc = Crc32Update(crc, std::string_view(run).substr(0, piece));
    left -= piece;
  }
  return WrapGzip(bits.Finish(), crc, size);
}

}  // namespace compressed_bodies
