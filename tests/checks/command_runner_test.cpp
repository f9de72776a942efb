#include "checks/command_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/documents/scratch_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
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

TEST(CommandEnvironment, GivenValuesReplaceTheProgramsOwnOfTheSameNameAndComeLast) {
  const std::vector<std::string> own = {"PATH=/bin", "TARVO_SITE=stale", "=C:=C:\\x", "HOME=/h"};
  const CommandRunner::Environment given = {{"TARVO_SITE", "Daily News"}, {"TARVO_REASON", ""}};
  EXPECT_EQ(CommandRunner::MergedEnvironment(own, given),
            (std::vector<std::string>{"PATH=/bin", "=C:=C:\\x", "HOME=/h", "TARVO_SITE=Daily News", "TARVO_REASON="}));
#ifdef _WIN32
  // Windows' names have no case: "Tarvo_Site" is the same variable.
  EXPECT_EQ(CommandRunner::MergedEnvironment({"Tarvo_Site=old"}, given),
            (std::vector<std::string>{"TARVO_SITE=Daily News", "TARVO_REASON="}));
#else
  EXPECT_EQ(CommandRunner::MergedEnvironment({"Tarvo_Site=other"}, given),
            (std::vector<std::string>{"Tarvo_Site=other", "TARVO_SITE=Daily News", "TARVO_REASON="}));
#endif
}

TEST_F(CommandRunnerTest, TheCommandSeesTheProgramsEnvironmentWithTheGivenValuesOnTop) {
  const fs::path out = folder_ / "environment.txt";
  const CommandRunner::Environment given = {{"TARVO_SITE", "Daily News"}, {"TARVO_NEW", "3"}, {"TARVO_REASON", ""}};
#ifdef _WIN32
  ::SetEnvironmentVariableA("TARVO_SITE", "stale");
  // "set NAME" lists the variables whose names start with NAME (a blank after it would
  // be part of the name).
  ASSERT_TRUE(runner_.Start("cmd /c set TARVO_>\"" + out.string() + "\"& set PATH>>\"" + out.string() + "\"", given));
  const std::string expected_start = "TARVO_NEW=3\r\nTARVO_REASON=\r\nTARVO_SITE=Daily News\r\n";
  ::SetEnvironmentVariableA("TARVO_SITE", nullptr);
#else
  ::setenv("TARVO_SITE", "stale", 1);
  ASSERT_TRUE(runner_.Start("env | grep -E '^(TARVO_|PATH=)' | sort > '" + out.string() + "'", given));
  const std::string expected_start = "PATH=";
  ::unsetenv("TARVO_SITE");
#endif
  // The command writes its lines in more than one go: wait for the last.
  std::string seen;
  for (int i = 0; i < 3000; ++i) {
    seen = ReadWholeFile(out);
    const std::size_t path = seen.find("PATH");
    if (path != std::string::npos && seen.find('\n', path) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen.rfind(expected_start, 0), 0u) << seen;
  EXPECT_NE(seen.find("TARVO_SITE=Daily News"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("stale"), std::string::npos) << seen;
  EXPECT_NE(seen.find("TARVO_NEW=3"), std::string::npos) << seen;
}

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
