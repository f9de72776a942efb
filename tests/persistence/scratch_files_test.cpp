/*
 * Tests the scratch files on a real file system: that names are unique and contents right, that a
 * sweep picks files by name and age, and, outside Windows, which folder a user gets and when it is
 * refused. Each test works in a TestFolder of its own. The last one also changes the process's
 * environment, which SavedVariable objects put back when it ends.
 */
#include "files/scratch_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "persistence_fixtures.h"

#ifndef _WIN32
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace persistence_test;

namespace {

namespace fs = std::filesystem;

TEST(ScratchFiles, EachFileHasANameOfItsOwnAndHoldsWhatItWasMadeWith) {
  TestFolder folder;
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    const std::string path = CreateScratchFile(folder.path(), "headlines", "item " + std::to_string(i) + "\n");
    ASSERT_FALSE(path.empty());
    // insert reports false for a path that is in the set already, which catches a repeated name
    // even if the earlier file was overwritten.
    EXPECT_TRUE(names.insert(path).second) << path << " was made twice";
    EXPECT_TRUE(IsScratchFileName(fs::path(path).filename().string(), "headlines")) << path;
    EXPECT_EQ(Contents(path), "item " + std::to_string(i) + "\n");
  }
  // A name that is taken already, by anything, is passed over and never written to.
  const std::string next = CreateScratchFile(folder.path(), "headlines", "");
  // Puts a directory where the scratch file was, so the name is taken by something that cannot be
  // opened as a file.
  fs::remove(next);
  fs::create_directory(next);
  const std::string after = CreateScratchFile(folder.path(), "headlines", "after");
  EXPECT_NE(after, next);
  EXPECT_EQ(Contents(after), "after");
  EXPECT_TRUE(fs::is_directory(next));
  // Failure is an empty path, both for an empty folder name and for a folder that does not exist;
  // the missing one is not created.
  EXPECT_EQ(CreateScratchFile("", "headlines", "x"), "");
  EXPECT_EQ(CreateScratchFile(folder.File("missing"), "headlines", "x"), "");
}

// Only old_file meets both conditions. new_file has the right name but is too young, other is old
// but was made under another prefix, and headlines-notes.txt is old and starts alike but lacks the
// form of a scratch name.
TEST(ScratchFiles, ASweepTakesOnlyItsOwnNamesOlderThanTheAgeGiven) {
  TestFolder folder;
  const std::string old_file = CreateScratchFile(folder.path(), "headlines", "old");
  const std::string new_file = CreateScratchFile(folder.path(), "headlines", "new");
  const std::string other = CreateScratchFile(folder.path(), "other", "other");
  Store(folder.File("headlines-notes.txt"), "a name much alike");
  // Counted back from the file's own time, so no conversion between the file clock and the system
  // clock is needed.
  const auto two_days_ago = fs::last_write_time(old_file) - std::chrono::hours(48);
  for (const std::string& path : {old_file, other, folder.File("headlines-notes.txt")}) {
    fs::last_write_time(path, two_days_ago);
  }
  EXPECT_EQ(SweepScratchFiles(folder.path(), "headlines", std::chrono::hours(24)), 1u);
  EXPECT_FALSE(Exists(old_file));
  EXPECT_TRUE(Exists(new_file));
  EXPECT_TRUE(Exists(other));
  EXPECT_TRUE(Exists(folder.File("headlines-notes.txt")));
  EXPECT_EQ(SweepScratchFiles(folder.File("missing"), "headlines", std::chrono::hours(24)), 0u);
}

#ifndef _WIN32

// Restores an environment variable as it was.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    // A null result means the variable was not set. set_ records that, because an empty value_
    // could also be a variable set to nothing.
    if (const char* value = ::getenv(name)) value_ = value, set_ = true;
  }
  ~SavedVariable() {
    if (set_) {
      ::setenv(name_, value_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  // The pointer is kept, not the text, so the name must outlive the object; string literals do.
  const char* name_;
  std::string value_;
  bool set_ = false;
};

TEST(ScratchFiles, TheUsersFolderIsMadeForItAloneAndOneOthersMayEnterIsRefused) {
  const SavedVariable runtime("XDG_RUNTIME_DIR");
  const SavedVariable temporary("TMPDIR");
  TestFolder folder;
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", folder.path().c_str(), 1);
  // The folder's name carries the effective user id, so users who share one temporary folder get
  // different ones.
  const std::string expected = folder.File("tarvo-" + std::to_string(::geteuid()));
  EXPECT_EQ(UserScratchFolder(), expected);
  struct stat info {};
  ASSERT_EQ(::stat(expected.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: everything for the owner,
  // nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Someone else's doing: a folder anybody may write in, or a link to one.
  ASSERT_EQ(::chmod(expected.c_str(), 0777), 0);
  EXPECT_EQ(UserScratchFolder(), "");
  fs::remove(expected);
  fs::create_directory(folder.File("elsewhere"));
  fs::create_directory_symlink(folder.File("elsewhere"), expected);
  EXPECT_EQ(UserScratchFolder(), "");

  ::setenv("XDG_RUNTIME_DIR", folder.File("elsewhere").c_str(), 1);
  // The link still stands in the way under TMPDIR, so getting a folder here shows that
  // XDG_RUNTIME_DIR is preferred. The name needs no user id there.
  EXPECT_EQ(UserScratchFolder(), folder.File("elsewhere/tarvo"));
}

#endif

}  // namespace
