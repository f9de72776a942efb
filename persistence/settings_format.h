#pragma once

#include <cstddef>
#include <cstdint>

// The bytes that give the settings file and item files their structure. Tags are per
// record kind: 17 and 18 mean IsNew and IsRead in a headline, the old headline
// template list and Last Checked in a site.
namespace settings_format {

inline constexpr char kMagic[4] = {'T', 'V', 'O', '\0'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;

enum SectionKind : unsigned char { kSitesSection = 1, kOutputFilesSection = 2, kTemplatesSection = 3 };

inline constexpr unsigned char kEnd = 0x00;         // ends a record, a list or a section
inline constexpr unsigned char kItemMarker = 0x04;  // starts an item of a section or a list
inline constexpr unsigned char kStringType = 0xFF;  // a zero-terminated string (or a list)

enum SiteTag : unsigned char {
  kSiteName = 10,
  kSiteTemplate = 11,
  kSiteDataUrl = 12,
  kSiteLinkUrl = 13,
  kSiteHeadlines = 14,
  kSiteHeadlineTemplateList = 17,  // read only: older files
  kSiteLastChecked = 18,
  kSiteNews = 19,
  kSiteInternalNewsTemplate = 20,
  kSiteHeadlineTemplate = 21,
};

enum HeadlineTag : unsigned char { kHeadlineText = 15, kHeadlineIsNew = 17, kHeadlineIsRead = 18 };

// Fields added after the first files were written. A reader that does not know a tag
// skips a string up to its zero byte and a fixed-size value by its size, but takes an
// unknown list or a type byte from 0x80 up as damage: every field added here is a
// zero-free string or a fixed-size value of at most 127 bytes, never a list, and each
// kind of addition has its own range of tags, so that older files and older programs
// read each other's files and lose only what they do not know.
//   sites:     40-49 documents and feeds   50-59 health   60-69 polite fetching
//              70-79 templates from examples
//   headlines: 40-49
enum SiteAddedTag : unsigned char {
  kSitePageAddress = 40,  // string: the address the page was last read from, after redirects
  kSiteCharset = 41,      // string: the charset the site's page is read in; none: as the page declares
  // Polite fetching (site_polite_fields.h), each written only when it is not its default.
  kSiteETag = 60,             // string: the ETag of the last complete answer
  kSiteLastModified = 61,     // string: its Last-Modified
  kSiteValidatorsKey = 62,    // 8 bytes: the hash of the address and templates they came with
  kSiteAlwaysDownload = 63,   // 1 byte: never ask whether the page changed
  kSiteNotBefore = 64,        // 8 bytes: the server asked to wait until then, seconds since 1970 UTC
  kSiteExampleTexts = 70,  // string: the visible texts of the last headlines found, one a line
  // How its checks went (site_health_fields.h).
  kSiteHealthHistory = 50,       // string: the last outcomes
  kSiteHealthLastOk = 51,        // 8 bytes
  kSiteHealthFailingSince = 52,  // 8 bytes
  kSiteHealthStreak = 53,        // 4 bytes
};

enum HeadlineAddedTag : unsigned char {
  kHeadlineSeen = 40,  // 8 bytes: when a check first found it, seconds since 1970 UTC
};

enum OutputFileTag : unsigned char { kOutputFileName = 30, kOutputFileFile = 31, kOutputFileStyleIndex = 32 };

// The template's name is tag 20, its six sections 21 to 26 in section order.
inline constexpr unsigned char kTemplateName = 20;
inline constexpr unsigned char kTemplateFirstSection = 21;

}  // namespace settings_format
