/*
 * Drives AfterCheck against real files, to show that a command started after a check finds the
 * results of that check on disk. A test hands finished copies of sites to Take, which puts the
 * results into the collection at once and keeps the commands back. Write then has the host write
 * the documents, save if a result asked for it, and start the commands in the order taken.
 * FolderHost is both writer and command runner over the same collection, so one log holds the
 * order of the steps.
 */
#include "checks/after_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/command_runner.h"
#include "documents/document_writer.h"
#include "documents/item_collections.h"
#include "engine/site.h"
#include "persistence/file_option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"
#include "tests/persistence/persistence_fixtures.h"

using persistence_test::Contents;
using persistence_test::TestFolder;

namespace {

using Log = std::vector<std::string>;

// SettingsStorage has to be given a notice; this one swallows both kinds of message, so a test
// shows none.
class SilentNotice : public RecoveryNotice {
 public:
  void Show(const std::string&) override {}
  void ShowDamaged(const std::string&) override {}
};

// A host that really writes news.html and tarvo.cfg in a folder, and a command runner
// that looks at both files at the moment a command would start.
class FolderHost : public AfterCheck::Writer, public CommandRunner {
 public:
  // Borrows the collections and the folder by reference, so both must outlive the host.
  explicit FolderHost(ItemCollections& collections, const TestFolder& folder)
      : collections_(collections),
        folder_(folder),
        option_store_(folder.File("options.ini")),
        storage_(collections, options_, option_store_, notice_, SettingsPaths::InFolder(folder.path())) {}

  void WriteDocuments() override {
    log.push_back("documents");
    WriteAllDocuments(collections_);
  }
  void SaveSettings() override {
    log.push_back("save");
    storage_.Save();
  }
  // Runs nothing: it records what a real command would have found and reports a successful start.
  // Each call adds one entry to each of the three vectors, so the same index in all of them means
  // the same command.
  bool Start(const std::string& command_line, const Environment& environment) override {
    log.push_back("exec " + command_line);
    environments.push_back(environment);
    seen_settings.push_back(Contents(folder_.File("tarvo.cfg")));
    seen_documents.push_back(Contents(folder_.File("news.html")));
    return true;
  }

  Log log;
  std::vector<Environment> environments;
  std::vector<std::string> seen_settings;
  std::vector<std::string> seen_documents;

 private:
  ItemCollections& collections_;
  const TestFolder& folder_;
  Options options_;
  FileOptionStore option_store_;
  SilentNotice notice_;
  // Stays last, because it is constructed from the members above it and members are built in the
  // order of declaration.
  SettingsStorage storage_;
};

class AfterCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These two sections make the content of news.html easy to predict: the site's name in
    // brackets, then each new headline with a semicolon, as in "[Daily News]Fresh story;".
    DocumentTemplate& style = collections_.AddTemplate();
    style.section(DocumentTemplate::SiteHeading) = "[%t]";
    style.section(DocumentTemplate::NewHeadline) = "%h;";
    collections_.AddOutputFile().File = folder_.File("news.html");
  }

  Site& AddSite(const std::string& name) {
    Site& site = collections_.AddSite();
    site.Name = name;
    // Copies made by JobFor take this along, and so still tell which site they came from.
    site.Origin = site.Id;
    return site;
  }

  // A finished check of |site| that found |headline|.
  static Site JobFor(const Site& site, const std::string& headline) {
    // Works on a copy, so the site keeps its old headlines until Take hands the results over.
    Site job(site);
    // The first flag marks the headline as new.
    job.Headlines = {{headline, true, false}};
    job.LastChecked = "6/5/2000 9:07:03 AM";
    return job;
  }

  // The order matters: host_ is built from the collections and the folder, and after_check_ from
  // the collections and host_, so each comes after what it uses.
  TestFolder folder_;
  ItemCollections collections_;
  FolderHost host_{collections_, folder_};
  AfterCheck after_check_{collections_, host_};
};

TEST_F(AfterCheckTest, TheCommandStartsOnlyOnceTheDocumentsAndTheSettingsHoldingTheResultAreWritten) {
  Site& site = AddSite("Daily News");
  const Site job = JobFor(site, "Fresh story");

  // The braces hold the wish to save and the command line. Updated points at the live site in the
  // collection, not at the job.
  EXPECT_EQ(after_check_.Take(job, {true, "probe"}).Updated, &site);
  EXPECT_EQ(site.Headlines, job.Headlines);  // the results are the site's at once
  EXPECT_TRUE(after_check_.Unwritten());
  EXPECT_EQ(host_.log, Log{});  // nothing starts before the write

  after_check_.Write(host_);
  EXPECT_FALSE(after_check_.Unwritten());
  EXPECT_EQ(host_.log, Log({"documents", "save", "exec probe"}));
  ASSERT_EQ(host_.seen_settings.size(), 1u);
  EXPECT_NE(host_.seen_settings[0].find("Fresh story"), std::string::npos) << "the command saw an old tarvo.cfg";
  // The exact text proves that the document was made from the fresh result, not merely that a file
  // was there.
  EXPECT_EQ(host_.seen_documents[0], "[Daily News]Fresh story;");
}

TEST_F(AfterCheckTest, ResultsTakenBeforeAWriteShareItAndTheirCommandsStartAfterItInTheOrderTaken) {
  Site& alpha = AddSite("Alpha");
  Site& bravo = AddSite("Bravo");
  Site& charlie = AddSite("Charlie");
  after_check_.Take(JobFor(alpha, "A one"), {false, "after alpha"});
  after_check_.Take(JobFor(bravo, "B one"), {true, "after bravo"});
  // An empty command line starts nothing, so three results lead to two "exec" entries.
  after_check_.Take(JobFor(charlie, "C one"), {false, ""});
  after_check_.Write(host_);
  // One save, since one of them asked for it; both commands see all three results.
  EXPECT_EQ(host_.log, Log({"documents", "save", "exec after alpha", "exec after bravo"}));
  for (const std::string& seen : host_.seen_settings) {
    for (const char* headline : {"A one", "B one", "C one"}) EXPECT_NE(seen.find(headline), std::string::npos);
  }

  // A write with nothing new taken writes the documents and nothing else.
  host_.log.clear();
  // The first write used up both the waiting commands and the wish to save, so neither comes back
  // here.
  after_check_.Write(host_);
  EXPECT_EQ(host_.log, Log({"documents"}));
}

TEST_F(AfterCheckTest, WithoutAutoSaveTheCommandFollowsTheDocumentsAndNothingIsSaved) {
  Site& site = AddSite("Daily News");
  after_check_.Take(JobFor(site, "Fresh story"), {false, "probe"});
  after_check_.Write(host_);
  EXPECT_EQ(host_.log, Log({"documents", "exec probe"}));
  // Nothing was saved in this folder, so tarvo.cfg does not exist, which Contents reports as
  // "<missing>".
  EXPECT_EQ(host_.seen_settings[0], "<missing>");
  EXPECT_EQ(host_.seen_documents[0], "[Daily News]Fresh story;");
}

TEST_F(AfterCheckTest, AResultForASiteThatWasRemovedChangesNoSiteButItsCommandStillStarts) {
  Site& gone = AddSite("Gone");
  Site& other = AddSite("Other");
  // The job is copied while its site still exists; after RemoveSite the reference "gone" must not
  // be used again.
  const Site job = JobFor(gone, "Lost story");
  collections_.RemoveSite(&gone);
  // A null Updated tells the caller that no site took the results. The save and the command do not
  // depend on it.
  EXPECT_EQ(after_check_.Take(job, {true, "probe"}).Updated, nullptr);
  after_check_.Write(host_);
  EXPECT_TRUE(other.Headlines.empty());
  EXPECT_EQ(host_.log, Log({"documents", "save", "exec probe"}));
}

TEST_F(AfterCheckTest, EachFinishedCheckIsKeptInTheSitesHealthThroughASaveAndALoadButAnAbortIsNot) {
  Site& site = AddSite("Daily News");
  // Builds a job whose report says how and when the check ended. Only HttpStatus gets the failing
  // status 503; every other outcome is given 200.
  const auto finished = [&](FetchReport::Outcome result, std::int64_t when, std::size_t headlines) {
    Site job = JobFor(site, "Fresh story");
    job.Report.Fetch.Result = result;
    job.Report.Fetch.Status = result == FetchReport::Outcome::HttpStatus ? 503 : 200;
    job.Report.Headlines = headlines;
    job.Report.CheckedAt = when;
    return job;
  };
  // One success at 100, failures at 200, 300 and 400, then an abort at 450. That makes a streak of
  // 3, failing since 200 and last good at 100, with four entries in the history because the abort
  // adds none.
  after_check_.Take(finished(FetchReport::Outcome::Complete, 100, 1), {false, ""});
  for (std::int64_t when : {200, 300, 400})
    after_check_.Take(finished(FetchReport::Outcome::HttpStatus, when, 0), {false, ""});
  after_check_.Take(finished(FetchReport::Outcome::Aborted, 450, 0), {false, ""});
  EXPECT_EQ(site.Health.Streak, 3);
  EXPECT_EQ(site.Health.FailingSince, 200);
  EXPECT_EQ(site.Health.LastOk, 100);
  ASSERT_EQ(site.Health.History.size(), 4u);
  EXPECT_EQ(site.Health.Last()->Reason, "HTTP 503");
  // The success ends the streak, and its save flag is what makes the Write further down store the
  // health.
  after_check_.Take(finished(FetchReport::Outcome::Complete, 500, 1), {true, ""});
  EXPECT_EQ(site.Health.Streak, 0);
  EXPECT_EQ(site.Health.LastOk, 500);

  // The site dialog's copy changes its fields, not how its checks went.
  std::unique_ptr<Site> edited = collections_.CopySiteForEditing(site);
  edited->Name = "Daily News, renamed";
  // Emptied on purpose: if applying the edit copied this field, the five entries, four from before
  // and one from the recovery, would be lost.
  edited->Health = SiteHealth{};
  collections_.ApplyEditedSite(site, *edited);
  EXPECT_EQ(site.Health.History.size(), 5u);

  after_check_.Write(host_);
  // A second collection with options and storage of its own reads the same folder, so the health
  // compared at the end can only have come from the file.
  ItemCollections loaded;
  Options options;
  FileOptionStore store(folder_.File("options.ini"));
  SilentNotice notice;
  SettingsStorage storage(loaded, options, store, notice, SettingsPaths::InFolder(folder_.path()));
  ASSERT_EQ(storage.Load(), LoadResult::Loaded);
  ASSERT_EQ(loaded.Sites()->size(), 1u);
  EXPECT_EQ((*loaded.Sites())[0]->Health, site.Health);
}

TEST_F(AfterCheckTest, TheSummaryOfACheckNamesTheHeadlinesItFoundNewWithTheirTitlesAndLinks) {
  Site& site = AddSite("Daily News");
  site.LinkUrl = "http://example.org/";
  site.Headlines = {{"Kept story", false, false}};
  Site job = JobFor(site, "x");
  job.PageAddress = "http://example.org/news/";
  job.Headlines = {{"<a href=\"a1\">First\tnew</a>", true, false}, {"Kept story", false, false},
                   {"<b>Second</b> &amp; more", true, false}};
  job.Report.Fetch.Result = FetchReport::Outcome::Complete;
  job.Report.Headlines = 3;
  job.Report.NewHeadlines = 2;
  const AfterCheck::Taken taken = after_check_.Take(job, {false, ""});
  const CheckSummary& summary = taken.Summary;
  EXPECT_EQ(summary.Site, site.Id);
  EXPECT_EQ(summary.Name, "Daily News");
  EXPECT_TRUE(summary.Recorded);
  EXPECT_EQ(summary.Entry.Outcome, CheckOutcome::Ok);
  EXPECT_EQ(NewHeadlinesText(summary),
            "First new\thttp://example.org/news/a1\n"
            "Second & more\thttp://example.org/\n");

  // A failed check leaves the earlier headlines with their new marks: none is new now.
  Site failed = JobFor(site, "x");
  failed.Headlines = job.Headlines;
  failed.Report.Fetch.Result = FetchReport::Outcome::Refused;
  const CheckSummary after_failure = after_check_.Take(failed, {false, ""}).Summary;
  EXPECT_EQ(after_failure.Entry.Outcome, CheckOutcome::Failed);
  EXPECT_EQ(after_failure.Streak, 1);
  EXPECT_TRUE(after_failure.New.empty());
}

TEST_F(AfterCheckTest, EachCommandIsToldHowItsCheckWentAndGetsAFileOfItsNewHeadlinesOfItsOwn) {
  after_check_.SetHeadlinesFolder(folder_.path());
  Site& news = AddSite("Daily News");
  Site& down = AddSite("Down");
  Site fresh = JobFor(news, "<a href=\"http://example.org/1\">One</a>");
  fresh.Report.Fetch.Result = FetchReport::Outcome::Complete;
  fresh.Report.Headlines = 1;
  fresh.Report.NewHeadlines = 1;
  Site failed = JobFor(down, "old");
  failed.Report.Fetch.Result = FetchReport::Outcome::HttpStatus;
  failed.Report.Fetch.Status = 503;
  // The constructor takes the save flag and the command for every check. OnNew and OnFailure are
  // added to it, not put in its place, so a check can start two commands.
  AfterCheck::Options options(false, "every");
  options.OnNew = "on new";
  options.OnFailure = "on failure";
  after_check_.Take(fresh, options);
  after_check_.Take(failed, options);
  // The same failure is taken twice on purpose: the streak goes from 1 to 2, and two checks of one
  // site must still get different files.
  after_check_.Take(failed, options);
  after_check_.Write(host_);
  EXPECT_EQ(host_.log, Log({"documents", "exec every", "exec on new", "exec every", "exec on failure", "exec every",
                            "exec on failure"}));
  // Two commands for each of three checks: indexes 0 and 1 belong to the first check, 2 and 3 to
  // the second, 4 and 5 to the third.
  ASSERT_EQ(host_.environments.size(), 6u);
  // Finds a variable in the environment of one command. "<unset>" keeps a variable that was not
  // given apart from one given as empty text, as TARVO_REASON is after a good check.
  const auto value = [&](std::size_t command, const std::string& name) {
    for (const auto& [given, text] : host_.environments[command]) {
      if (given == name) return text;
    }
    return std::string("<unset>");
  };
  EXPECT_EQ(value(0, "TARVO_SITE"), "Daily News");
  EXPECT_EQ(value(0, "TARVO_OUTCOME"), "ok");
  EXPECT_EQ(value(0, "TARVO_REASON"), "");
  EXPECT_EQ(value(0, "TARVO_NEW"), "1");
  EXPECT_EQ(value(0, "TARVO_STREAK"), "0");
  EXPECT_EQ(Contents(value(0, "TARVO_HEADLINES")), "One\thttp://example.org/1\n");
  // The commands of one check share its file; every check has one of its own.
  EXPECT_EQ(value(1, "TARVO_HEADLINES"), value(0, "TARVO_HEADLINES"));
  EXPECT_EQ(value(2, "TARVO_SITE"), "Down");
  EXPECT_EQ(value(2, "TARVO_OUTCOME"), "failed");
  EXPECT_EQ(value(2, "TARVO_REASON"), "HTTP 503");
  EXPECT_EQ(value(2, "TARVO_NEW"), "0");
  EXPECT_EQ(value(2, "TARVO_STREAK"), "1");
  EXPECT_EQ(value(4, "TARVO_STREAK"), "2");
  EXPECT_NE(value(2, "TARVO_HEADLINES"), value(4, "TARVO_HEADLINES"));
  // A check with nothing new still gets a file, an empty one, so a command can open it without
  // testing for it first.
  EXPECT_EQ(Contents(value(4, "TARVO_HEADLINES")), "");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(value(0, "TARVO_HEADLINES").rfind(folder_.File("headlines-"), 0), 0u) << value(0, "TARVO_HEADLINES");
}

}  // namespace
