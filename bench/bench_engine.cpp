// The headline engine over real and generated pages, each beside a plain memchr scan
// of the same bytes (the floor for anything that reads a page once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/headline_bookkeeping.h"
#include "engine/reference_template.h"
#include "engine/site.h"
#include "engine/template_matching.h"

namespace {

std::string Repeat(const std::string& pattern, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += pattern;
  return out;
}

// A template a user would write for "links in a list": 200 copies of one story.
const std::string kLinkTemplate = Repeat("<a href=\"%i\"%s>%i</a>%s", 200);
const std::string kHeadlineTemplate = "<a href=\"%1%\">%n2%</a>";

void BM_MemchrScan(benchmark::State& state, const std::string* page) {
  for (auto _ : state) {
    std::size_t count = 0;
    const char* p = page->data();
    const char* end = p + page->size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++count;
      ++p;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}

void BM_MatchAndBuild(benchmark::State& state, const std::string* page) {
  const ReferenceTemplate tokens = CompileReferenceTemplate(kHeadlineTemplate);
  std::size_t headlines = 0;
  for (auto _ : state) {
    const FieldList fields = MatchFields(*page, kLinkTemplate);
    const auto built = BuildHeadlines(tokens, fields);
    headlines = built.size();
    benchmark::DoNotOptimize(built.data());
  }
  state.counters["headlines"] = static_cast<double>(headlines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}

// A page of |bytes| bytes with 200 stories spread evenly through filler markup.
std::string GeneratedPage(std::size_t bytes) {
  const std::string filler = "<div class=\"filler\"><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p></div>\n";
  std::string page = "<html><body>\n";
  const std::size_t per_story = bytes / 200;
  for (int i = 0; i < 200; ++i) {
    const std::size_t start = page.size();
    page += "<li><a href=\"/story/" + std::to_string(i) + ".html\">Story number <b>" + std::to_string(i) +
            "</b> of the day</a></li>\n";
    while (page.size() - start < per_story) page += filler;
  }
  page += "</body></html>\n";
  return page;
}

std::vector<std::string>& Pages() {
  static std::vector<std::string> pages;
  return pages;
}

// Registered before main: one pair per corpus page, one pair per generated size.
const bool kRegistered = [] {
  std::vector<std::pair<std::string, std::string>> named;
  const char* env = std::getenv("TARVO_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env != nullptr ? env : TARVO_CORPUS_DIR) / "pages";
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    named.emplace_back(file.filename().string(),
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  if (files.empty()) std::fprintf(stderr, "corpus pages not found under %s: only generated pages run\n", dir.c_str());
  named.emplace_back("generated-1MB", GeneratedPage(1u << 20));
  named.emplace_back("generated-10MB", GeneratedPage(10u << 20));

  Pages().reserve(named.size());
  for (auto& [name, bytes] : named) {
    const std::string* page = &Pages().emplace_back(std::move(bytes));
    benchmark::RegisterBenchmark(("memchr/" + name).c_str(), BM_MemchrScan, page);
    benchmark::RegisterBenchmark(("match/" + name).c_str(), BM_MatchAndBuild, page);
  }
  return true;
}();

// The merge of headline lists is measured in bench_merge.cpp.

}  // namespace
