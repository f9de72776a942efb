// What converting a page to UTF-8 costs a check, beside a plain copy of its bytes:
//   decode/PAGE  DecodePage, as a check runs it before the templates
//   copy/PAGE    the page copied into a new string, the floor of any conversion
// Pages: two of the corpus (UTF-8, passed through; windows-1256, the core's table) and
// 1 MiB made here in windows-1251 (a core table) and Shift_JIS (iconv natively).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/page_text.h"

namespace {

std::string CorpusPage(const std::string& name) {
  const char* dir = std::getenv("TARVO_CORPUS");
  std::ifstream in(std::string(dir != nullptr ? dir : TARVO_CORPUS_DIR) + "/pages/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// |story| (bytes of the page's charset) in links until the page holds 1 MiB.
std::string Made(const std::string& meta, const std::string& story) {
  std::string page = "<meta charset=\"" + meta + "\">\n";
  for (int n = 0; page.size() < (1u << 20); ++n)
    page += "<li><a href=\"/s/" + std::to_string(n) + "\">" + story + "</a></li>\n";
  return page;
}

struct Page {
  const char* name;
  std::string bytes;
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"yandex-serp (utf-8)", CorpusPage("yandex-serp.html")},
      {"arabicmedia-directory (windows-1256)", CorpusPage("arabicmedia-directory.html")},
      // "Новости дня: погода и спорт"
      {"made (windows-1251)", Made("windows-1251",
                                   "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xE4\xED\xFF: \xEF\xEE\xE3\xEE\xE4\xE0 "
                                   "\xE8 \xF1\xEF\xEE\xF0\xF2")},
      // "日本語のニュースと天気"
      {"made (shift_jis)", Made("shift_jis",
                                "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58\x82\xC6"
                                "\x93\x56\x8B\x43")},
  };
  return pages;
}

void Decode(benchmark::State& state, const Page& page) {
  if (page.bytes.empty()) return state.SkipWithError("corpus page missing (set TARVO_CORPUS)");
  for (auto _ : state) benchmark::DoNotOptimize(DecodePage(page.bytes, "", "", false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.bytes.size()));
}

void Copy(benchmark::State& state, const Page& page) {
  if (page.bytes.empty()) return state.SkipWithError("corpus page missing (set TARVO_CORPUS)");
  for (auto _ : state) benchmark::DoNotOptimize(std::string(page.bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.bytes.size()));
}

const bool registered = [] {
  for (const Page& page : Pages()) {
    benchmark::RegisterBenchmark((std::string("decode/") + page.name).c_str(), Decode, page);
    benchmark::RegisterBenchmark((std::string("copy/") + page.name).c_str(), Copy, page);
  }
  return true;
}();

}  // namespace
