#include "checks/command_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/documents/scratch_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#endif

namespace {

namespace fs = std::filesystem;

class CommandRunnerTest : public ::testing::Test {
 protected:
  // The command runs on its own and may still be writing: wait (bounded) until the file
  // holds |expected|, and return what it holds then.
  static std::string WaitForFile(const fs::path& path, const std::string& expected) {
    std::string text = "<missing>";
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(path, std::ios::binary);
      if (in) {
        std::stringstream contents;
        contents << in.rdbuf();
        text = contents.str();
        if (text == expected) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

  // A folder of its own: tests of parallel runs never share one.
  const ScratchFolder scratch_;
  const fs::path& folder_ = scratch_.path();
  CommandRunner runner_;
};

TEST_F(CommandRunnerTest, AnEmptyCommandStartsNothing) { EXPECT_FALSE(runner_.Start("")); }

#ifndef _WIN32

TEST_F(CommandRunnerTest, TheCommandLineReachesTheShellUnchanged) {
  const fs::path out = folder_ / "out.txt";
  // Quotes, a dollar sign, a percent sign and two blanks: nothing is quoted or replaced.
  ASSERT_TRUE(runner_.Start("printf '%s|%s' \"a  b\" '$HOME %t' > '" + out.string() + "'"));
  EXPECT_EQ(WaitForFile(out, "a  b|$HOME %t"), "a  b|$HOME %t");
}

TEST_F(CommandRunnerTest, NothingWaitsForTheCommandAndNoZombieIsLeft) {
  const fs::path out = folder_ / "done.txt";
  // The command outlives Start; when it has finished, this process has no child at all,
  // neither running nor unreaped.
  ASSERT_TRUE(runner_.Start("sleep 0.2; echo done > '" + out.string() + "'"));
  EXPECT_EQ(WaitForFile(out, "done\n"), "done\n");
  int status = 0;
  errno = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(CommandRunnerTest, TheCommandInheritsNoDescriptorOfOurs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // deliberately without close-on-exec
  const UniqueFd read_end(fds[0]);
  const UniqueFd write_end(fds[1]);
  const UniqueFd inherited(dup2(fds[1], 57));
  ASSERT_EQ(inherited.Get(), 57);
  const fs::path out = folder_ / "fd.txt";
  ASSERT_TRUE(runner_.Start("if [ -e /proc/self/fd/57 ]; then echo open; else echo closed; fi > '" +
                            out.string() + "'"));
  EXPECT_EQ(WaitForFile(out, "closed\n"), "closed\n");
}

TEST_F(CommandRunnerTest, ACommandThatCannotRunIsNoFailureOfOurs) {
  // The shell starts and reports the missing program itself, as WinExec would have.
  EXPECT_TRUE(runner_.Start("/nonexistent/program-of-nobody 2>/dev/null"));
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

#else

TEST_F(CommandRunnerTest, TheCommandLineStartsAProgram) {
  const fs::path out = folder_ / "out.txt";
  ASSERT_TRUE(runner_.Start("cmd /c echo started> \"" + out.string() + "\""));
  EXPECT_EQ(WaitForFile(out, "started\r\n"), "started\r\n");
}

TEST_F(CommandRunnerTest, AProgramThatDoesNotExistIsReported) {
  EXPECT_FALSE(runner_.Start("C:\\nonexistent\\program-of-nobody.exe"));
}

#endif

}  // namespace
