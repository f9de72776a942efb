#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/polite_fetching.h"
#include "persistence/settings_format.h"

// How a site record stores its polite fetching fields: each one only when it is not its
// default, so that a site that never had any writes the bytes it always wrote.

// Calls put.String(tag, text) and put.Value(tag, bytes) for each field to write, in order.
template <typename Put>
void WritePoliteFields(const SitePoliteFields& polite, Put& put) {
  const auto eight = [](std::uint64_t value) {
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return bytes;
  };
  namespace sf = settings_format;
  if (!polite.Validators.Empty()) {
    if (!polite.Validators.ETag.empty()) put.String(sf::kSiteETag, polite.Validators.ETag);
    if (!polite.Validators.LastModified.empty()) put.String(sf::kSiteLastModified, polite.Validators.LastModified);
    put.Value(sf::kSiteValidatorsKey, eight(polite.ValidatorsKey));
  }
  if (polite.AlwaysDownload) put.Value(sf::kSiteAlwaysDownload, std::array<unsigned char, 1>{1});
  if (polite.NotBefore != 0) put.Value(sf::kSiteNotBefore, eight(static_cast<std::uint64_t>(polite.NotBefore)));
}

// Takes a string field of a site record; false for a tag that is not one of these.
bool ReadPoliteString(unsigned char tag, std::string_view text, SitePoliteFields& polite);
// Takes a fixed-size field given whole; false for a tag or a size that is not one of these.
bool ReadPoliteValue(unsigned char tag, std::string_view bytes, SitePoliteFields& polite);
