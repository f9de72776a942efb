#include "engine/page_text.h"

#include <algorithm>

#include "base/utf8.h"

bool TemplatesInLegacyCodePage(std::string_view page_template, std::string_view headline_template,
                               std::string_view news_template) {
  return !IsValidUtf8(page_template) || !IsValidUtf8(headline_template) || !IsValidUtf8(news_template);
}

PageText DecodePage(std::string_view body, std::string_view content_type, std::string_view site_charset,
                    bool legacy_templates) {
  PageText page;
  page.Charset = SniffCharset(body, content_type, site_charset);
  page.Converted = !legacy_templates;
  page.Text = legacy_templates ? std::string(body) : DecodeToUtf8(body, page.Charset);
  // The rest of the program keeps text without zero bytes; U+0000 is the only character
  // whose UTF-8 holds one, so this comes after the conversion.
  page.Text.erase(std::remove(page.Text.begin(), page.Text.end(), '\0'), page.Text.end());
  return page;
}

void ConvertLegacyHeadlines(std::vector<Headline>& headlines, const PageCharset& charset) {
  using charset_tables::Decoder;
  // Only the code pages an older build could have cut headlines out of as bytes.
  if (charset.encoding == nullptr ||
      (charset.encoding->decoder != Decoder::SingleByte && charset.encoding->decoder != Decoder::Platform)) {
    return;
  }
  const PageCharset without_mark{charset.encoding, charset.source, 0};
  for (Headline& headline : headlines) {
    if (!IsValidUtf8(headline.Text)) headline.Text = DecodeToUtf8(headline.Text, without_mark);
  }
}
