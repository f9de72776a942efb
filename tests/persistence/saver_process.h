#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/unique_handle.h"

namespace persistence_test {

// The path of a program of the build as the running test can start it: the build names
// it by its Unix path, which Wine reaches through drive Z:.
std::string BuiltProgram(const std::string& path);

// A child process whose standard output comes back through a pipe, killed at once
// (SIGKILL, or TerminateProcess on Windows) when the test says so.
class SaverProcess {
 public:
  SaverProcess() = default;
  SaverProcess(const SaverProcess&) = delete;
  SaverProcess& operator=(const SaverProcess&) = delete;
  ~SaverProcess();

  bool Start(const std::string& program, const std::vector<std::string>& args);
  // Reads one line (without its '\n'); false at the end of the output.
  bool ReadLine(std::string& line);
  // Kills the process, waits for it, and returns everything it wrote that was not read.
  std::string KillAndDrain();

 private:
  // A descriptor or a HANDLE, -1 for none; Close is the platform's.
  struct PipeTraits {
    using Handle = std::intptr_t;
    static Handle Invalid() noexcept { return -1; }
    static void Close(Handle handle) noexcept;
  };

  std::string buffered_;
  std::intptr_t process_ = -1;    // pid or process HANDLE, let go once waited for
  UniqueHandle<PipeTraits> output_;  // read end of the pipe
};

}  // namespace persistence_test
