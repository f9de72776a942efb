// Saving and loading the settings of 10,000 sites with 50 headlines each, beside one raw
// write() of the same bytes to a new file and one raw read() of them, in the same folder. A save also links the
// old file to the backup, flushes the new one to disk (fsync), renames it and flushes
// the folder, so it is shown beside a raw write followed by fsync. Save and load each
// run by turns with their baseline and report the ratio (x_write_fsync, x_read).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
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

// Into a new file each time, as a save writes its temporary file: rewriting the blocks
// of an existing file with O_TRUNC costs ext4 about twice as much, which no save pays.
bool RawWrite(const Fixture& fixture, bool flush) {
  ::unlink(fixture.raw_path.c_str());
  const int fd = ::open(fixture.raw_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const ssize_t written = ::write(fd, fixture.bytes.data(), fixture.bytes.size());
  if (flush) ::fsync(fd);
  ::close(fd);
  return written == static_cast<ssize_t>(fixture.bytes.size());
}

bool RawRead(const Fixture& fixture, std::string& buffer) {
  const int fd = ::open(fixture.raw_path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return got == static_cast<ssize_t>(buffer.size());
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Runs |baseline| and |measured| by turns, each iteration timed as |measured| alone, and
// reports their ratio: both meet the same load of the machine.
template <typename Baseline, typename Measured>
void ByTurns(benchmark::State& state, const char* ratio_name, Baseline baseline, Measured measured) {
  double baseline_total = 0;
  double measured_total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!baseline()) state.SkipWithError("the baseline failed");
    const auto middle = Clock::now();
    if (!measured()) state.SkipWithError("the measured step failed");
    const auto end = Clock::now();
    baseline_total += Seconds(start, middle);
    measured_total += Seconds(middle, end);
    state.SetIterationTime(Seconds(middle, end));
  }
  if (baseline_total > 0) state.counters[ratio_name] = measured_total / baseline_total;
}

void BM_RawWrite(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    if (!RawWrite(fixture, false)) state.SkipWithError("short raw write");
  }
  SetCounters(state, fixture);
}

void BM_RawWriteFsync(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    if (!RawWrite(fixture, true)) state.SkipWithError("short raw write");
  }
  SetCounters(state, fixture);
}

// A save as most are: the options unchanged since the last one. x_write_fsync is the
// time beside one raw write() and fsync() of the same bytes, taken by turns.
void BM_Save(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  ByTurns(
      state, "x_write_fsync", [&] { return RawWrite(fixture, true); }, [&] { return fixture.storage.Save(); });
  SetCounters(state, fixture);
}

// The writer alone, into memory.
void BM_Serialize(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    std::string out = WriteSettingsFile(fixture.collections);
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, fixture);
}

void BM_RawRead(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  RawWrite(fixture, false);
  std::string buffer(fixture.bytes.size(), '\0');
  for (auto _ : state) {
    if (!RawRead(fixture, buffer)) state.SkipWithError("short raw read");
  }
  SetCounters(state, fixture);
}

// A whole load: reading, clearing the old items, parsing, resolving styles, sorting.
// x_read is the time beside one raw read() of the same bytes into a buffer kept from
// run to run, taken by turns.
void BM_Load(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  fixture.storage.Save();
  RawWrite(fixture, false);
  std::string buffer(fixture.bytes.size(), '\0');
  ByTurns(
      state, "x_read", [&] { return RawRead(fixture, buffer); },
      [&] { return fixture.storage.Load() == LoadResult::Loaded; });
  SetCounters(state, fixture);
}

// The reader alone, from memory into empty collections.
void BM_Parse(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    ItemCollections collections;
    ReadItems(fixture.bytes, collections);
    benchmark::DoNotOptimize(collections.Templates().size());
  }
  SetCounters(state, fixture);
}

}  // namespace

// Named kind/case, so that bench/ratios.py write_fsync (or read, or write) shows the
// others against one baseline as well.
BENCHMARK(BM_RawWrite)->Name("write/settings")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteFsync)->Name("write_fsync/settings")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Name("save/settings")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialize)->Name("serialize/settings")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Name("read/settings")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Name("load/settings")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Name("parse/settings")->Unit(benchmark::kMillisecond);
