#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/site_health.h"
#include "persistence/settings_format.h"

// A site's health in the settings file: fields of the health range at the end of the
// site's record, written only for a site that has any (so a site never checked keeps
// the bytes it always had), in this order:
//   string  kSiteHealthHistory       EncodeHistory: "WHEN OUTCOME HEADLINES NEW REASON\n"...
//   8 bytes kSiteHealthLastOk        seconds since 1970 UTC, little-endian
//   8 bytes kSiteHealthFailingSince  the same
//   4 bytes kSiteHealthStreak        signed, little-endian
// A reader without them skips each by its type; one with them takes a field of a size
// it does not expect for an unknown one.

// Appends the fields to a record through the writer's sink (Byte, Bytes).
template <typename Sink>
void PutSiteHealthFields(Sink& out, const SiteHealth& health) {
  namespace sf = settings_format;
  if (health.Empty()) return;
  const std::string history = EncodeHistory(health.History);
  out.Byte(sf::kStringType);
  out.Byte(sf::kSiteHealthHistory);
  out.Bytes(history.data(), history.size());
  out.Byte(sf::kEnd);
  const auto put = [&out](unsigned char tag, std::uint64_t bits, int size) {
    out.Byte(static_cast<unsigned char>(size));
    out.Byte(tag);
    for (int i = 0; i < size; ++i) out.Byte(static_cast<unsigned char>(bits >> (8 * i)));
  };
  put(sf::kSiteHealthLastOk, static_cast<std::uint64_t>(health.LastOk), 8);
  put(sf::kSiteHealthFailingSince, static_cast<std::uint64_t>(health.FailingSince), 8);
  put(sf::kSiteHealthStreak, static_cast<std::uint32_t>(health.Streak), 4);
}

// The reader's side: true when the string field |tag| is the history (then its text is
// taken), or when a value of |size| bytes under |tag| is one of the others.
bool IsSiteHealthString(unsigned char tag);
void ReadSiteHealthString(unsigned char tag, std::string_view text, SiteHealth& health);
bool IsSiteHealthValue(unsigned char size, unsigned char tag);
// |bytes| may be shorter than the field when the file ends inside it: then it is left.
void ReadSiteHealthValue(unsigned char tag, std::string_view bytes, SiteHealth& health);
