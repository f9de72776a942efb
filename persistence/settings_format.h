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

enum OutputFileTag : unsigned char { kOutputFileName = 30, kOutputFileFile = 31, kOutputFileStyleIndex = 32 };

// The template's name is tag 20, its six sections 21 to 26 in section order.
inline constexpr unsigned char kTemplateName = 20;
inline constexpr unsigned char kTemplateFirstSection = 21;

}  // namespace settings_format
