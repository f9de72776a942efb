/*
 * Checks how options are kept: the record and its defaults, single options set from text, and the
 * file that LoadOptions and SaveOptions reach through FileOptionStore. That file is text with one
 * name=value line per option; the tests write it by hand and load it, or save and look at the
 * result. Loading tolerates edited files while setting an option from text is strict, so the two
 * can differ on the same value. Braced Options list TimerEnabled, AutoSave, TimerInterval,
 * ViewMode, Execute, WarnAfterFailures and NotifyNewHeadlines in that order, and those left out
 * keep their defaults.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "persistence/file_option_store.h"
#include "persistence/options.h"
#include "persistence_fixtures.h"

using namespace persistence_test;

TEST(OptionsRecord, StartsAndResetsToTheDefaults) {
  // The five values given all differ from the defaults, so one that Reset forgot would show.
  Options options{true, false, 30, 3, "x"};
  options.Reset();
  EXPECT_FALSE(options.TimerEnabled);
  EXPECT_TRUE(options.AutoSave);
  EXPECT_EQ(options.TimerInterval, 0u);
  EXPECT_EQ(options.ViewMode, 1);
  EXPECT_EQ(options.Execute, "");
  EXPECT_EQ(options, Options());
}

TEST(FileOptionStoreTest, AMissingFileLeavesTheDefaultsAndEmptiesExecute) {
  TestFolder folder;
  FileOptionStore store(folder.File("none/options.ini"));
  Options options;
  options.Execute = "before";
  // A missing file, even in a missing folder, counts as a successful load. Execute is set
  // beforehand to show that it is emptied and not left alone.
  EXPECT_TRUE(LoadOptions(options, store));
  EXPECT_EQ(options, Options());
}

TEST(FileOptionStoreTest, WritesEveryNameAndCreatesItsFolder) {
  TestFolder folder;
  FileOptionStore store(folder.File("config/tarvo/options.ini"));
  // 4294967295 is the largest 32-bit unsigned number, and -3 shows that a view mode is stored
  // without a range check. In Execute the backslash is doubled and the line feed and carriage
  // return become \n and \r, which keeps the value on one line.
  ASSERT_TRUE(SaveOptions(Options{true, false, 4294967295u, -3, "a\\b\nc\rd", 0, true}, store));
  EXPECT_EQ(Contents(store.path()),
            "[Tarvo Brindlewick]\nTimer Enabled=1\nAuto Save=0\nTimer Interval=4294967295\nView Mode=-3\n"
            "Execute=a\\\\b\\nc\\rd\nWarn After Failures=0\nNotify New Headlines=1\n");
  Options read;
  ASSERT_TRUE(LoadOptions(read, store));
  EXPECT_EQ(read, (Options{true, false, 4294967295u, -3, "a\\b\nc\rd", 0, true}));
}

TEST(FileOptionStoreTest, ASaveOfSomeOptionsKeepsTheOthersAsTheFileHoldsThem) {
  TestFolder folder;
  FileOptionStore store(folder.File("options.ini"));
  Store(store.path(), "Execute=set elsewhere\nWarn After Failures=9\n");
  Options mine{true, false, 60, 2, "mine", 3, true};
  // A set bit means that the field is taken from the record; without this argument SaveOptions
  // writes every option.
  OptionFields which;
  which.set(static_cast<std::size_t>(OptionField::ViewMode));
  which.set(static_cast<std::size_t>(OptionField::NotifyNewHeadlines));
  ASSERT_TRUE(SaveOptions(mine, store, which));
  Options read;
  ASSERT_TRUE(LoadOptions(read, store));
  // View mode 2 and the notification come from mine, the command and the 9 from the file. The
  // timer fields and auto save are neither chosen nor in the file, so they read as defaults and
  // not as the true, false and 60 in mine.
  EXPECT_EQ(read, (Options{false, true, 0, 2, "set elsewhere", 9, true}));
}

TEST(OptionNames, EachOptionIsFoundByItsStoredOrDashedNameAndTakesOnlyValuesThatFitIt) {
  // Letter case does not matter and dashes stand for blanks, but the whole name is needed: "Timer"
  // alone matches nothing, although two names begin with it.
  EXPECT_EQ(OptionNamed("Warn After Failures"), OptionField::WarnAfterFailures);
  EXPECT_EQ(OptionNamed("notify-new-headlines"), OptionField::NotifyNewHeadlines);
  EXPECT_EQ(OptionNamed("TIMER INTERVAL"), OptionField::TimerInterval);
  EXPECT_EQ(OptionNamed("Timer"), std::nullopt);
  // Each stored name must lead back to its own field, which would fail if two fields shared a
  // name.
  for (std::size_t i = 0; i < kOptionFieldCount; ++i) {
    const auto field = static_cast<OptionField>(i);
    EXPECT_EQ(OptionNamed(OptionName(field)), field);
  }

  // The stored text is what the option holds after the attempt: the new value where it fits,
  // otherwise the default it had. A refused view mode 4 therefore leaves 1, and a refused "three"
  // leaves 3.
  const struct {
    OptionField field;
    const char* text;
    bool fits;
    const char* stored;
  } cases[] = {
      {OptionField::TimerEnabled, "on", true, "1"},
      {OptionField::TimerEnabled, "2", false, "0"},
      {OptionField::AutoSave, "False", true, "0"},
      {OptionField::NotifyNewHeadlines, "yes", true, "1"},
      {OptionField::TimerInterval, "4294967295", true, "4294967295"},
      {OptionField::TimerInterval, "4294967296", false, "0"},
      {OptionField::TimerInterval, "-1", false, "0"},
      {OptionField::TimerInterval, "+5", false, "0"},
      {OptionField::ViewMode, "3", true, "3"},
      {OptionField::ViewMode, "4", false, "1"},
      {OptionField::WarnAfterFailures, "0", true, "0"},
      {OptionField::WarnAfterFailures, "three", false, "3"},
      {OptionField::Execute, "notify \"%s\"", true, "notify \"%s\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(OptionName(c.field)) + " = " + c.text);
    Options options;
    std::string why;
    EXPECT_EQ(SetOptionFromText(options, c.field, c.text, &why), c.fits);
    EXPECT_EQ(OptionText(options, c.field), c.stored);
    // The reason is filled in exactly when the value is refused.
    EXPECT_EQ(why.empty(), c.fits) << why;
  }
  Options options;
  // The length is passed because the text would otherwise end at the zero byte and be accepted as
  // "a". The reason may be null.
  EXPECT_FALSE(SetOptionFromText(options, OptionField::Execute, std::string_view("a\0b", 3), nullptr));
}

TEST(FileOptionStoreTest, AnyExecuteBytesAndLengthReadBackAsWritten) {
  TestFolder folder;
  FileOptionStore store(folder.File("options.ini"));
  std::string every_byte;  // but zero, which no string holds
  // An int counter, because an unsigned byte would wrap from 255 to 0 and the loop would not end.
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  // The last three hold a backslash that must survive: a backslash followed by n stays two
  // characters, and a lone backslash does not swallow the line end. The last also shows that an
  // equals sign may begin the value.
  const std::string cases[] = {"",    " leading and trailing ", every_byte, std::string(100000, 'x') + "\\n", "\\",
                               "=\\0"};
  for (const std::string& execute : cases) {
    // The size names the case without printing 100000 characters.
    SCOPED_TRACE(execute.size());
    Options written{false, true, 1, 0, execute};
    ASSERT_TRUE(SaveOptions(written, store));
    Options read;
    ASSERT_TRUE(LoadOptions(read, store));
    EXPECT_EQ(read, written);
  }
}

TEST(FileOptionStoreTest, AZeroByteNeverReachesTheCommandLine) {
  TestFolder folder;
  FileOptionStore store(folder.File("options.ini"));
  // An escaped zero and a raw one are both dropped and the rest of the command is kept, so "--all"
  // is not cut off. The second text needs its length, 22, as a string made from the bare literal
  // would end at the zero.
  const std::pair<std::string, std::string> cases[] = {
      {"Execute=notify \\0--all\n", "notify --all"},
      {std::string("Execute=notify \0--all\n", 22), "notify --all"},
      {"Execute=a\\\\0b\n", "a\\0b"},  // an escaped backslash, then a plain "0"
  };
  for (const auto& [text, execute] : cases) {
    Store(store.path(), text);
    Options read;
    ASSERT_TRUE(LoadOptions(read, store));
    EXPECT_EQ(read.Execute, execute);
  }
  ASSERT_TRUE(SaveOptions(Options{false, true, 0, 1, std::string("a\0b", 3)}, store));
  EXPECT_EQ(Contents(store.path()).find('\0'), std::string::npos);
}

TEST(FileOptionStoreTest, ReadsEditedFilesTolerantly) {
  struct Case {
    const char* name;
    std::string text;
    Options expected;
  };
  // Expected records show the defaults wherever a line was refused. Numbers lose the blanks around
  // them, while Execute keeps its trailing blank and loses just the carriage return. 4294967296 is
  // one past the 32-bit range. Names must match in case here, so "timer enabled=1" is ignored
  // although OptionNamed would find it, and view mode 7 is read although SetOptionFromText refuses
  // 4.
  const Case cases[] = {
      {"view mode 7 is read as it is", "View Mode=7\n", {false, true, 0, 7, ""}},
      {"CR LF lines and blanks around names and numbers",
       "[Tarvo Brindlewick]\r\n  Timer Enabled = 1 \r\nTimer Interval=\t15\r\nExecute=run it \r\n",
       {true, true, 15, 1, "run it "}},
      {"a later line wins", "Auto Save=0\nAuto Save=1\nExecute=a\nExecute=b", {false, true, 0, 1, "b"}},
      {"numbers that do not fit leave their fields",
       "Timer Interval=4294967296\nView Mode=abc\nTimer Enabled=256\nAuto Save=-1\n",
       {false, true, 0, 1, ""}},
      {"comments, headings and unknown names are ignored",
       "; Timer Enabled=1\n#View Mode=2\n[View Mode=3]\nColour=red\ntimer enabled=1\n",
       {false, true, 0, 1, ""}},
      {"a backslash before another character is itself",
       "Execute=C:\\tools\\x.exe \\q\\",
       {false, true, 0, 1, "C:\\tools\\x.exe \\q\\"}},
  };
  TestFolder folder;
  FileOptionStore store(folder.File("options.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(store.path(), c.text);
    Options options;
    // Several texts have no Execute line, and the load must empty the field all the same.
    options.Execute = "not kept";
    EXPECT_TRUE(LoadOptions(options, store));
    EXPECT_EQ(options, c.expected);
  }
}

TEST(FileOptionStoreTest, AnUnreadableFileChangesNothing) {
  TestFolder folder;
  // A folder at the file's path exists but cannot be read, unlike a missing file, which loads as
  // defaults. The load then fails and leaves even Execute as it was.
  std::filesystem::create_directory(folder.File("options.ini"));
  FileOptionStore store(folder.File("options.ini"));
  Options options{true, false, 3, 2, "kept"};
  EXPECT_FALSE(LoadOptions(options, store));
  EXPECT_EQ(options, (Options{true, false, 3, 2, "kept"}));
  EXPECT_FALSE(SaveOptions(options, store));
}

TEST(FileOptionStoreTest, LivesUnderTheUsersConfigurationFolder) {
  // The first argument is the configuration folder, the second the home folder. A configuration
  // folder that is null, empty or relative is passed over for .config in the home folder, and a
  // closing slash is not doubled. With neither, the path is empty.
  EXPECT_EQ(FileOptionStore::UserFilePath("/x/config", "/home/u"), "/x/config/tarvo/options.ini");
  EXPECT_EQ(FileOptionStore::UserFilePath("/x/config/", "/home/u"), "/x/config/tarvo/options.ini");
  EXPECT_EQ(FileOptionStore::UserFilePath(nullptr, "/home/u"), "/home/u/.config/tarvo/options.ini");
  EXPECT_EQ(FileOptionStore::UserFilePath("", "/home/u/"), "/home/u/.config/tarvo/options.ini");
  EXPECT_EQ(FileOptionStore::UserFilePath("relative", "/home/u"), "/home/u/.config/tarvo/options.ini");
  EXPECT_EQ(FileOptionStore::UserFilePath(nullptr, nullptr), "");
}

// A save of the settings saves the options too: a file that already holds them must not
// be replaced (and flushed) again.
TEST(FileOptionStoreTest, TheFileIsReplacedOnlyWhenWhatItHoldsWouldChange) {
  TestFolder folder;
  FileOptionStore store(folder.File("options.ini"));
  const Options first{true, false, 60, 2, "notify"};
  ASSERT_TRUE(SaveOptions(first, store));
  const std::string written = Contents(store.path());
  // Back a year: a rewrite cannot keep that time, however coarse the file system's clock.
  std::filesystem::last_write_time(store.path(),
                                   std::filesystem::last_write_time(store.path()) - std::chrono::hours(24 * 365));
  // Read back and not computed, as the file system may store a time more coarsely than it was
  // given.
  const auto long_ago = std::filesystem::last_write_time(store.path());

  ASSERT_TRUE(SaveOptions(first, store));
  EXPECT_EQ(std::filesystem::last_write_time(store.path()), long_ago) << "rewritten although unchanged";
  EXPECT_EQ(Contents(store.path()), written);

  // A single number differs, 61 for 60, and that must be enough for a rewrite.
  const Options changed{true, false, 61, 2, "notify"};
  ASSERT_TRUE(SaveOptions(changed, store));
  EXPECT_NE(std::filesystem::last_write_time(store.path()), long_ago);
  const std::string usual = Contents(store.path());
  Options read;
  ASSERT_TRUE(LoadOptions(read, store));
  EXPECT_EQ(read, changed);

  // The same values in other words (written by hand) are put back in the usual form.
  Store(store.path(), "Timer Enabled=1\nAuto Save=0\nTimer Interval=61\nView Mode=2\nExecute=notify\n");
  // The text lacks the heading and the last two names yet gives the same values, so comparing
  // loaded options would not be enough to decide on a rewrite.
  ASSERT_TRUE(SaveOptions(changed, store));
  EXPECT_EQ(Contents(store.path()), usual);

  // One that went missing is made again.
  std::filesystem::remove(store.path());
  ASSERT_TRUE(SaveOptions(changed, store));
  ASSERT_TRUE(LoadOptions(read, store));
  EXPECT_EQ(read, changed);
}
