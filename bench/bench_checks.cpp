// What one finished check costs without the network: the page parsed into the job, the
// results copied back, every output document written and, with Auto Save, the settings
// saved; over 100 sites, as the silent run does after each download. Beside it, in the
// same run, a raw write of the same number of bytes to the same folder.
//
//   build/native/tarvo_bench --benchmark_filter='check|write_raw' --benchmark_format=json |
//       bench/ratios.py write_raw

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "checks/check_completion.h"
#include "documents/document_writer.h"
#include "documents/item_collections.h"
#include "engine/headline_bookkeeping.h"
#include "engine/site.h"
#include "persistence/file_option_store.h"
#include "persistence/options.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"

namespace {

namespace fs = std::filesystem;

const char* const kPages[] = {"hackernews-front.html", "bbc-home.html", "cnn-article.html"};

std::string ReadPage(const std::string& name) {
  std::ifstream in(fs::path(TARVO_CORPUS_DIR) / "pages" / name, std::ios::binary);
  std::stringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

class SilentNotice : public RecoveryNotice {
 public:
  void Show(const std::string&) override {}
  void ShowDamaged(const std::string&) override {}
};

class NullStatus : public StatusSink {
 public:
  void ShowStatus(const std::string&, CheckState) override {}
};

// Hooks that write at once: the documents written and the settings saved after each check.
class WritingHooks : public CheckCompletionHooks, public AfterCheck::Writer {
 public:
  WritingHooks(ItemCollections& collections, SettingsStorage& storage, bool auto_save)
      : collections_(collections), storage_(storage), auto_save_(auto_save) {}
  AfterCheckOptions CurrentOptions() override { return {auto_save_, ""}; }
  void RequestOutputWrite() override {}  // the bench writes right after the check
  void WriteDocuments() override { WriteAllDocuments(collections_); }
  void SaveSettings() override { storage_.Save(); }
  void Quit() override {}

 private:
  ItemCollections& collections_;
  SettingsStorage& storage_;
  bool auto_save_;
};

fs::path MakeFolder();

// 100 sites over the corpus pages, each already checked once, in a folder of their own.
class CheckBench {
 public:
  explicit CheckBench(bool auto_save)
      : folder_(MakeFolder()),
        option_store_((folder_ / "options.ini").string()),
        storage_(collections_, options_, option_store_, notice_, SettingsPaths::InFolder(folder_.string())),
        hooks_(collections_, storage_, auto_save),
        completion_(collections_, status_, hooks_, commands_) {
    DocumentTemplate& style = collections_.AddTemplate();
    style.section(DocumentTemplate::Heading) = "<html><body>\n";
    style.section(DocumentTemplate::SiteHeading) = "<h2><a href=\"%l\">%t</a></h2><p>%u</p><ul>\n";
    style.section(DocumentTemplate::NewHeadline) = "<li><b>%h</b></li>\n";
    style.section(DocumentTemplate::OldHeadline) = "<li>%h</li>\n";
    style.section(DocumentTemplate::SiteClosing) = "</ul>\n";
    style.section(DocumentTemplate::Closing) = "</body></html>\n";
    OutputFile& output = collections_.AddOutputFile();
    output.File = (folder_ / "news.html").string();
    collections_.ResolveStyles();

    std::vector<std::string> pages;
    for (const char* name : kPages) pages.push_back(ReadPage(name));
    for (int i = 0; i < 100; ++i) {
      Site& site = collections_.AddSite();
      site.Name = "Site " + std::to_string(1000 + i);
      site.DataUrl = "http://127.0.0.1/" + std::to_string(i);
      site.Template.clear();
      for (int copy = 0; copy < 40; ++copy) site.Template += "<a href=\"%i\">%i</a>%s";
      site.HeadlineTemplate = "<a href=\"%1%\">%n2%</a>";
      site.InternalNewsTemplate = "%n2%";
      ParsePage(site, pages[static_cast<std::size_t>(i) % pages.size()], {}, 0);
      StampLastChecked(site);
      site.Origin = site.Id;
    }
    storage_.Save();
  }
  ~CheckBench() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // One finished check of the first site with |page|, as the worker runs it.
  void Check(const std::string& page) {
    Site job(*collections_.Sites()->front());
    ParsePage(job, page, {}, 0);
    StampLastChecked(job);
    completion_.Notify(CheckFinished, &job, 0);
    completion_.WriteResults(hooks_);
  }

  std::uintmax_t BytesWritten(bool auto_save) const {
    std::uintmax_t bytes = fs::file_size(folder_ / "news.html");
    if (auto_save) bytes += fs::file_size(folder_ / "tarvo.cfg");
    return bytes;
  }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  ItemCollections collections_;
  Options options_;
  FileOptionStore option_store_;
  SilentNotice notice_;
  SettingsStorage storage_;
  NullStatus status_;
  WritingHooks hooks_;
  CommandRunner commands_;
  CheckCompletion completion_;
};

fs::path MakeFolder() {
  fs::path folder =
      fs::temp_directory_path() /
      ("tarvo-bench-checks-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  return folder;
}

bool HaveCorpus(benchmark::State& state) {
  if (fs::is_directory(fs::path(TARVO_CORPUS_DIR) / "pages")) return true;
  state.SkipWithError("the corpus is absent (TARVO_CORPUS_DIR): skipped");
  return false;
}

void CheckWithoutNetwork(benchmark::State& state, const char* page_name, bool auto_save) {
  if (!HaveCorpus(state)) return;
  CheckBench bench(auto_save);
  const std::string page = ReadPage(page_name);
  for (auto _ : state) bench.Check(page);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["bytes_written"] = static_cast<double>(bench.BytesWritten(auto_save));
}

// The same number of bytes the check writes, put into one file with one write each time.
void WriteRaw(benchmark::State& state, const char* page_name, bool auto_save) {
  if (!HaveCorpus(state)) return;
  CheckBench bench(auto_save);
  bench.Check(ReadPage(page_name));
  const std::string bytes(static_cast<std::size_t>(bench.BytesWritten(auto_save)), 'x');
  const std::string path = (bench.folder() / "raw.bin").string();
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      state.SkipWithError("cannot write the raw file");
      return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

void RegisterChecks() {
  for (const char* page : kPages) {
    benchmark::RegisterBenchmark((std::string("check/") + page).c_str(),
                                 [page](benchmark::State& state) { CheckWithoutNetwork(state, page, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("check_no_save/") + page).c_str(),
                                 [page](benchmark::State& state) { CheckWithoutNetwork(state, page, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("write_raw/") + page).c_str(),
                                 [page](benchmark::State& state) { WriteRaw(state, page, true); })
        ->Unit(benchmark::kMillisecond);
  }
}

[[maybe_unused]] const int kRegistered = (RegisterChecks(), 0);

}  // namespace
