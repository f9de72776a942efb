#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/headline.h"
#include "fetch/charset.h"

// What a check's templates walk: the downloaded page in UTF-8, zero bytes left out.
struct PageText {
  std::string Text;
  PageCharset Charset;     // the encoding the page was read in, and where it was found
  bool Converted = true;   // false: the templates are in a legacy code page (below)
};

// Said wherever a site's page is walked as downloaded.
inline constexpr const char* kLegacyTemplatesNote = "templates in a legacy code page: the page is not converted";

// True when a template is not valid UTF-8: typed in a legacy code page before pages were
// converted. Such a site walks its page as downloaded, as it always did, so its templates
// still meet the page's bytes; retyping them in UTF-8 ends it.
bool TemplatesInLegacyCodePage(std::string_view page_template, std::string_view headline_template,
                               std::string_view news_template);

// |body| as downloaded, with the Content-Type header that came with it and the charset the
// site names (empty: as the page declares): found as SniffCharset finds it and converted
// to UTF-8, unless |legacy_templates|. A page in UTF-8 passes byte for byte.
PageText DecodePage(std::string_view body, std::string_view content_type, std::string_view site_charset,
                    bool legacy_templates);

// Before the first merge with a converted page: a stored headline that is not valid UTF-8
// was cut from the page as downloaded, so it is converted from the page's charset and
// meets its UTF-8 self, keeping its read mark and when it was first seen.
void ConvertLegacyHeadlines(std::vector<Headline>& headlines, const PageCharset& charset);
