#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "checks/check_completion.h"
#include "checks/check_queue.h"
#include "documents/document_writer.h"
#include "documents/item_collections.h"
#include "engine/headline_bookkeeping.h"
#include "engine/site.h"
#include "tests/documents/scratch_folder.h"
#include "tests/support/scripted_http_server.h"

namespace {

// Plays the program's user-interface thread: the worker's requests to write the
// documents arrive as posted messages, and between them the collections are edited.
class PostingHooks : public CheckCompletionHooks, public StatusSink, public AfterCheck::Writer, public CommandRunner {
 public:
  explicit PostingHooks(ItemCollections& collections) : collections_(collections) {}
  AfterCheckOptions CurrentOptions() override { return {false, ""}; }
  void SiteUpdated(const Site*) override { ++updated; }
  void RequestOutputWrite() override { Post(); }
  void WriteDocuments() override { written += WriteAllDocuments(collections_) > 0; }
  void SaveSettings() override {}
  void Quit() override {}
  void ShowStatus(const std::string&, CheckState) override { ++statuses; }
  bool Start(const std::string&, const Environment&) override { return true; }

  void Post() {
    std::lock_guard lock(mutex_);
    ++posted_;
  }
  // Takes the posted write requests; the UI thread then writes once for all of them.
  int TakePosted() {
    std::lock_guard lock(mutex_);
    const int posted = posted_;
    posted_ = 0;
    return posted;
  }

  std::atomic<int> updated{0};
  std::atomic<int> statuses{0};
  int written = 0;  // user-interface thread only

 private:
  ItemCollections& collections_;
  std::mutex mutex_;
  int posted_ = 0;
};

TEST(ChecksStress, ChecksFinishingWhileTheCollectionsAreEditedStayConsistent) {
  ItemCollections collections;
  DocumentTemplate& style = collections.AddTemplate();
  style.section(DocumentTemplate::SiteHeading) = "%t %u\n";
  style.section(DocumentTemplate::NewHeadline) = "* %h\n";
  OutputFile& output = collections.AddOutputFile();
  const ScratchFolder folder;
  output.File = folder.File("stress.html");
  collections.ResolveStyles();

  // Half the sites download a real page (progress events, parsing on the worker); the
  // others fail at once.
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  std::string page;
  for (int i = 0; i < 40; ++i)
    page += "<li><a href=\"/" + std::to_string(i) + "\">Story " + std::to_string(i) + "</a></li>\n";
  server.Serve("/page", HttpScript::Page(page));

  PostingHooks hooks(collections);
  CheckCompletion completion(collections, hooks, hooks, hooks);
  {
    CheckQueue queue(collections.DataLock());
    for (int round = 0; round < 400; ++round) {
      {
        auto sites = collections.Sites();
        if (sites->size() < 12) {
          Site& site = collections.AddSite();
          site.Name = "Site " + std::to_string(round);
          site.Headlines = {{"story " + std::to_string(round), true, false}};
          if (round % 2 == 0) site.DataUrl = server.Url("/page");
          site.Template = "<li><a href=\"%i\">%i</a></li>%s<li><a href=\"%i\">%i</a></li>%s";
          site.HeadlineTemplate = "%1% %n2%";
        }
        if (queue.PendingCount() < 24) {
          for (auto& site : *sites) queue.Enqueue(*site, &completion);
        }
      }
      // Edits the worker's copy-back races with.
      if (round % 3 == 0) {
        auto sites = collections.Sites();
        if (!sites->empty()) collections.RemoveSite(sites->front().get());
      }
      if (round % 5 == 0) collections.MarkAllNewsRead();
      if (round % 7 == 0) {
        auto sites = collections.Sites();
        if (!sites->empty()) {
          auto copy = collections.CopySiteForEditing(*sites->back());
          copy->Name += "!";
          collections.ApplyEditedSite(*sites->back(), *copy);
        }
      }
      if (round % 11 == 0) queue.StopChecks(round % 22 == 0);
      {
        auto sites = collections.Sites();
        for (auto& site : *sites) {
          char buffer[ListViewItem::kTextBufferSize];
          for (int column = 0; column < 5; ++column) site->GetItemText(column, buffer);
        }
      }
      if (hooks.TakePosted() > 0) completion.WriteResults(hooks);
      // Gives the worker a turn now and then, as a user's pace would.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (round == 350) {
        // Once, every site is checked to the end, so that the counts below cannot be 0.
        {
          auto sites = collections.Sites();
          for (auto& site : *sites) queue.Enqueue(*site, &completion);
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!queue.IsIdle() && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(queue.IsIdle()) << "the checks of every site never ended; still pending: " << queue.PendingCount();
        if (hooks.TakePosted() > 0) completion.WriteResults(hooks);
      }
    }
    // Destroyed with checks still waiting.
  }
  EXPECT_GT(hooks.updated.load(), 0);
  EXPECT_GT(hooks.written, 0);
}

}  // namespace
