// Writing one output document for many sites, beside one raw write() of the same number
// of bytes to a file in the same folder (the floor for putting a document on disk).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "documents/document_writer.h"
#include "documents/item_collections.h"

namespace {

constexpr int kHeadlinesPerSite = 50;

// The collections for |sites| sites of 50 headlines each, half of them read, with one
// HTML template of the usual kind; built once per size.
struct Fixture {
  explicit Fixture(int sites) {
    const auto folder = std::filesystem::temp_directory_path();
    document_path = (folder / ("tarvo-bench-document-" + std::to_string(sites) + ".html")).string();
    raw_path = (folder / ("tarvo-bench-raw-" + std::to_string(sites) + ".html")).string();

    DocumentTemplate& style = collections.AddTemplate();
    style.section(DocumentTemplate::Heading) = "<html><head><title>News</title></head><body>\r\n";
    style.section(DocumentTemplate::SiteHeading) = "<h2><a href=\"%l\">%t</a></h2>\r\n<p>Checked %u</p>\r\n<ul>\r\n";
    style.section(DocumentTemplate::NewHeadline) = "<li class=\"new\">%h</li>\r\n";
    style.section(DocumentTemplate::OldHeadline) = "<li>%h</li>\r\n";
    style.section(DocumentTemplate::SiteClosing) = "</ul>\r\n";
    style.section(DocumentTemplate::Closing) = "</body></html>\r\n";
    OutputFile& file = collections.AddOutputFile();
    file.File = document_path;
    file.Style = &style;

    auto list = collections.Sites();
    for (int s = 0; s < sites; ++s) {
      auto site = std::make_unique<Site>();
      site->Name = "Site number " + std::to_string(s);
      site->LinkUrl = "http://news" + std::to_string(s) + ".example.test/front/";
      site->LastChecked = "3/14/2024 10:26:53 AM";
      for (int h = 0; h < kHeadlinesPerSite; ++h) {
        site->Headlines.push_back({"<a href=\"http://news.example.test/story/" + std::to_string(s * 100 + h) +
                                       "\">Council approves the budget for the coming year</a>",
                                   true, h % 2 == 0});
      }
      list->push_back(std::move(site));
    }
    std::sort(list->begin(), list->end(), [](const auto& a, const auto& b) { return NameBefore(*a, *b); });
    document = BuildDocument(style, *list);
  }
  ~Fixture() {
    std::remove(document_path.c_str());
    std::remove(raw_path.c_str());
  }

  ItemCollections collections;
  std::string document_path, raw_path;
  std::string document;  // what one write produces, for the raw baseline
};

Fixture& FixtureFor(int sites) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[sites];
  if (!slot) slot = std::make_unique<Fixture>(sites);
  return *slot;
}

void BM_WriteDocument(benchmark::State& state) {
  Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
  OutputFile& file = *fixture.collections.OutputFiles().front();
  for (auto _ : state) {
    if (WriteDocument(file, fixture.collections) != DocumentWriteResult::Written) {
      state.SkipWithError("the document was not written");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.document.size()));
  state.counters["document_MB"] = static_cast<double>(fixture.document.size()) / 1e6;
}

// Assembling the document in memory only, to show how the time divides.
void BM_BuildDocument(benchmark::State& state) {
  Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
  const DocumentTemplate& style = *fixture.collections.Templates().front();
  for (auto _ : state) {
    auto sites = fixture.collections.Sites();
    std::string document = BuildDocument(style, *sites);
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.document.size()));
}

// The baseline: the same bytes, already in memory, with one open, write and close.
void BM_RawWrite(benchmark::State& state) {
  Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
  const std::string& bytes = fixture.document;
  for (auto _ : state) {
    const int fd = ::open(fixture.raw_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("short raw write");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_RawWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
