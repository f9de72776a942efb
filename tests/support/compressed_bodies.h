#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Bodies compressed as servers send them, made here so that both builds have them (the
// cross build has no compression library): plain deflate blocks, which every decoder
// reads like any other.
namespace compressed_bodies {

std::string Gzip(std::string_view text);        // Content-Encoding: gzip
std::string Zlib(std::string_view text);        // Content-Encoding: deflate, as the standard means it
std::string RawDeflate(std::string_view text);  // Content-Encoding: deflate, as some servers send it
// A gzip body of a few bytes that decodes to |size| letters 'a'.
std::string GzipBomb(std::uint64_t size);

}  // namespace compressed_bodies
