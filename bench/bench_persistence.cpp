// Saving and loading the settings of 10,000 sites with 50 headlines each, beside one raw
// write() and one raw read() of the same bytes in the same folder. A save also copies
// the old file to the backup, flushes the new one to disk (fsync) and renames it, so it
// is shown beside a raw write followed by fsync as well.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "documents/item_collections.h"
#include "persistence/file_option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_storage.h"
#include "persistence/settings_writer.h"

namespace {

constexpr int kSites = 10000;
constexpr int kHeadlinesPerSite = 50;

class SilentNotice : public RecoveryNotice {
 public:
  void Show(const std::string&) override {}
  void ShowDamaged(const std::string&) override {}
};

struct Fixture {
  Fixture()
      : folder(std::filesystem::temp_directory_path() / ("tarvo-bench-settings-" + std::to_string(::getpid()))),
        option_store((folder / "options.ini").string()),
        storage(collections, options, option_store, notice, SettingsPaths::InFolder(folder.string())),
        raw_path((folder / "raw.bin").string()) {
    std::filesystem::create_directories(folder);
    {
      auto sites = collections.Sites();
      for (int s = 0; s < kSites; ++s) {
        auto site = std::make_unique<Site>();
        site->Name = "Site number " + std::to_string(s);
        site->DataUrl = "http://news" + std::to_string(s) + ".example.test/front/";
        site->LinkUrl = site->DataUrl;
        site->Template = "<div class=\"story\"><a href=\"%i\">%i</a>%s</div>";
        site->HeadlineTemplate = "<a href=\"%1%\">%n2%</a>";
        site->LastChecked = "3/14/2024 10:26:53 AM";
        site->News = "50 stories";
        for (int h = 0; h < kHeadlinesPerSite; ++h) {
          site->Headlines.push_back({"<a href=\"http://news.example.test/story/" + std::to_string(s * 100 + h) +
                                         "\">Council approves the budget for the coming year</a>",
                                     h < 5, h % 2 == 0});
        }
        sites->push_back(std::move(site));
      }
    }
    collections.SortSites();
    collections.AddTemplate();
    collections.AddOutputFile();
    collections.ResolveStyles();
    bytes = WriteSettingsFile(collections);
    storage.Save();
  }
  ~Fixture() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  std::filesystem::path folder;
  ItemCollections collections;
  Options options;
  FileOptionStore option_store;
  SilentNotice notice;
  SettingsStorage storage;
  std::string raw_path;
  std::string bytes;  // the settings file, for the raw baselines
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void SetCounters(benchmark::State& state, const Fixture& fixture) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
  state.counters["file_MB"] = static_cast<double>(fixture.bytes.size()) / 1e6;
}

bool RawWrite(const Fixture& fixture, bool flush) {
  const int fd = ::open(fixture.raw_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const ssize_t written = ::write(fd, fixture.bytes.data(), fixture.bytes.size());
  if (flush) ::fsync(fd);
  ::close(fd);
  return written == static_cast<ssize_t>(fixture.bytes.size());
}

void BM_Persistence_RawWrite(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    if (!RawWrite(fixture, false)) state.SkipWithError("short raw write");
  }
  SetCounters(state, fixture);
}

void BM_Persistence_RawWriteFsync(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    if (!RawWrite(fixture, true)) state.SkipWithError("short raw write");
  }
  SetCounters(state, fixture);
}

void BM_Persistence_Save(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    if (!fixture.storage.Save()) state.SkipWithError("the save failed");
  }
  SetCounters(state, fixture);
}

// The writer alone, into memory.
void BM_Persistence_Serialize(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    std::string out = WriteSettingsFile(fixture.collections);
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, fixture);
}

void BM_Persistence_RawRead(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  RawWrite(fixture, false);
  std::string buffer(fixture.bytes.size(), '\0');
  for (auto _ : state) {
    const int fd = ::open(fixture.raw_path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(buffer.size())) state.SkipWithError("short raw read");
    benchmark::DoNotOptimize(buffer.data());
  }
  SetCounters(state, fixture);
}

// A whole load: reading, clearing the old items, parsing, resolving styles, sorting.
void BM_Persistence_Load(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  fixture.storage.Save();
  for (auto _ : state) {
    if (fixture.storage.Load() != LoadResult::Loaded) state.SkipWithError("the load failed");
  }
  SetCounters(state, fixture);
}

// The reader alone, from memory into empty collections.
void BM_Persistence_Parse(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    ItemCollections collections;
    ReadItems(fixture.bytes, collections);
    benchmark::DoNotOptimize(collections.Templates().size());
  }
  SetCounters(state, fixture);
}

}  // namespace

BENCHMARK(BM_Persistence_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistence_RawWriteFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistence_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistence_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistence_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistence_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistence_Parse)->Unit(benchmark::kMillisecond);
