/*
 * Starts a child with CreateProcessA, its standard output led into an anonymous pipe, and reads
 * that pipe by lines until the test terminates it. ReadLine and KillAndDrain share buffered_,
 * which holds bytes read but not yet handed out, so what a chunk brought beyond one line is kept
 * for the next call.
 */
#include "saver_process.h"

#include <windows.h>

#include "base/windows_handles.h"

namespace persistence_test {

namespace {

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Windows passes a child one command line, not a list, so an argument that is empty or has blanks
// or quotes is wrapped: a "b" becomes "a \"b\"". An empty one must become "" or it would vanish.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void SaverProcess::PipeTraits::Close(Handle handle) noexcept { ::CloseHandle(AsHandle(handle)); }

SaverProcess::~SaverProcess() {
  if (process_ != -1) KillAndDrain();
}

bool SaverProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueKernelHandle read_end;
  UniqueKernelHandle write_end;
  // The attributes make both ends inheritable, as the child needs the write end. The read end is
  // then taken out of inheritance, so the child holds no copy of it.
  if (!::CreatePipe(read_end.Receive(), write_end.Receive(), &inherit, 0)) return false;
  ::SetHandleInformation(read_end.Get(), HANDLE_FLAG_INHERIT, 0);
  // The program comes first because the child takes the first word of its command line as its own
  // name.
  std::string command = QuoteArgument(program);
  for (const std::string& arg : args) command += " " + QuoteArgument(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end.Get();
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &info);
  write_end.Reset();  // the child's copy is the only writer left, so its end ends the pipe
  if (!started) return false;
  // The thread's handle is not needed and closes on return; the process handle is kept for
  // terminating and waiting.
  const UniqueKernelHandle thread(info.hThread);
  process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  output_.Reset(reinterpret_cast<std::intptr_t>(read_end.Release()));
  return true;
}

bool SaverProcess::ReadLine(std::string& line) {
  for (;;) {
    const std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line = buffered_.substr(0, newline);
      // Text-mode output ends lines with "\r\n". The '\r' is dropped only once the '\n' is found,
      // so a pair split between two chunks is handled too.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffered_.erase(0, newline + 1);
      return true;
    }
    char chunk[256];
    DWORD got = 0;
    // When the last writer is gone ReadFile fails with a broken pipe, which here simply means the
    // end of the output.
    if (!::ReadFile(AsHandle(output_.Get()), chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
    buffered_.append(chunk, got);
  }
}

std::string SaverProcess::KillAndDrain() {
  if (process_ != -1) {
    ::TerminateProcess(AsHandle(process_), 9);
    ::WaitForSingleObject(AsHandle(process_), INFINITE);
    ::CloseHandle(AsHandle(process_));
    // The handle is closed by now; -1 keeps the destructor from using it again.
    process_ = -1;
  }
  std::string rest = std::move(buffered_);
  buffered_.clear();
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(AsHandle(output_.Get()), chunk, sizeof chunk, &got, nullptr) && got > 0) rest.append(chunk, got);
  return rest;
}

}  // namespace persistence_test

namespace persistence_test {

// A path such as /build/saver becomes Z:\build\saver; one that does not start with a slash is
// returned as it is.
std::string BuiltProgram(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) c = c == '/' ? '\\' : c;
  return windows;
}

}  // namespace persistence_test
