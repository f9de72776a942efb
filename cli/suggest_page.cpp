/*
 * Brings a page into memory as UTF-8 text for the suggestion, from the network or from disk. Both
 * ways end in Decode, which fills the charset name, its source and the text; only a download sets
 * the address. When the page cannot be had, one line goes to stderr and the caller's page is left
 * as it was.
 */
#include "cli/suggest_page.h"

#include <cstdio>
#include <utility>

#include "cli/readable_text.h"
#include "engine/page_text.h"
#include "fetch/page_fetcher.h"
#include "files/file_operations.h"

namespace {

// As a check reads its page: the examples are typed in UTF-8, so the page is always converted.
void Decode(const std::string& raw, const std::string& content_type, const std::string& charset_label,
            SuggestPage& out) {
  // The false stands where the try command passes whether its templates are in a legacy code page.
  PageText page = DecodePage(raw, content_type, charset_label, false);
  out.Charset = std::string(page.Charset.encoding->name);
  out.Source = page.Charset.source;
  out.Text = std::move(page.Text);
}

}  // namespace

bool CharsetLabelIsKnown(const std::string& command, const std::string& label) {
  if (label.empty() || FindEncoding(label) != nullptr) return true;
  std::fprintf(stderr, "tarvo %s: no encoding is named %s\n", command.c_str(), Readable(label, true).c_str());
  return false;
}

bool DownloadSuggestPage(const std::string& command, const std::string& url, const std::string& charset_label,
                         SuggestPage& out) {
  PageFetcher fetcher;
  if (!fetcher.Fetch(url)) {
    std::fprintf(stderr, "tarvo %s: cannot download %s: %s\n", command.c_str(), Readable(url, true).c_str(),
                 fetcher.Report.Describe().c_str());
    return false;
  }
  out.Address = std::move(fetcher.PageAddress);
  Decode(fetcher.DownloadedBody, fetcher.ContentType, charset_label, out);
  return true;
}

bool ReadSuggestPage(const std::string& command, const std::string& path, const std::string& charset_label,
                     SuggestPage& out) {
  std::string raw;
  std::string why;
  if (ReadFileContents(path, raw, &why) != FileReadResult::Read) {
    std::fprintf(stderr, "tarvo %s: cannot read '%s': %s\n", command.c_str(), path.c_str(), why.c_str());
    return false;
  }
  // A file comes without a Content-Type header, so an empty one is passed and the charset rests on
  // the label or the bytes.
  Decode(raw, {}, charset_label, out);
  return true;
}
