#include "cli/console_relay_win.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/windows_handles.h"

namespace {

struct Relay {
  UniqueKernelHandle pipe;     // the end the thread reads
  UniqueFileHandle console;    // CONOUT$, opened for the relay
  UniqueKernelHandle thread;
  int streams[2] = {};         // the descriptors that write into the pipe
  int stream_count = 0;
};

// Lives until the process ends: the thread and the exit handler use it.
Relay* g_relay = nullptr;

bool IsConsole(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE;
}

// How many bytes at the end of |text| start a character whose other bytes are still to
// come; a byte that starts none is written as it is (and shown as U+FFFD).
std::size_t UnfinishedTail(const std::string& text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

void WriteToConsole(HANDLE console, const char* text, std::size_t size) {
  if (size == 0) return;
  std::wstring wide(size, L'\0');  // UTF-8 never takes fewer bytes than UTF-16 units
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), wide.data(),
                                           static_cast<int>(wide.size()));
  for (int done = 0; done < length;) {
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(length - done), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += static_cast<int>(written);
  }
}

DWORD WINAPI RelayThread(void* parameter) {
  const auto* relay = static_cast<const Relay*>(parameter);
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(relay->pipe.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    const std::size_t whole = pending.size() - UnfinishedTail(pending);
    WriteToConsole(relay->console.Get(), pending.data(), whole);
    pending.erase(0, whole);
  }
  WriteToConsole(relay->console.Get(), pending.data(), pending.size());
  return 0;
}

void FinishRelay() {
  std::fflush(stdout);
  std::fflush(stderr);
  // Closing the last writers ends the thread's reads once it has written the rest.
  for (int i = 0; i < g_relay->stream_count; ++i) _close(g_relay->streams[i]);
  ::WaitForSingleObject(g_relay->thread.Get(), 10000);
}

}  // namespace

void RelayConsoleOutput() {
  const bool out = IsConsole(1);
  const bool err = IsConsole(2);
  if ((!out && !err) || g_relay != nullptr) return;
  auto* relay = new Relay;
  relay->console.Reset(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  HANDLE write = nullptr;
  // Neither end is inherited: an after-check command must not hold the pipe open.
  if (!relay->console || !::CreatePipe(relay->pipe.Receive(), &write, nullptr, 0)) {
    delete relay;
    return;
  }
  relay->thread.Reset(::CreateThread(nullptr, 0, RelayThread, relay, 0, nullptr));
  const int descriptor = relay->thread ? _open_osfhandle(reinterpret_cast<std::intptr_t>(write), _O_BINARY) : -1;
  if (descriptor < 0) {
    ::CloseHandle(write);
    if (relay->thread) ::WaitForSingleObject(relay->thread.Get(), INFINITE);  // it reads the end of the pipe
    delete relay;
    return;
  }
  // One pipe for both streams keeps their order on the console.
  for (const int stream : {1, 2}) {
    if ((stream == 1 ? out : err) && _dup2(descriptor, stream) == 0) {
      ::SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(stream)), HANDLE_FLAG_INHERIT, 0);
      relay->streams[relay->stream_count++] = stream;
    }
  }
  _close(descriptor);
  // The C library points the process's standard handles at the pipe; the programs it
  // starts write to the console itself.
  if (out) ::SetStdHandle(STD_OUTPUT_HANDLE, relay->console.Get());
  if (err) ::SetStdHandle(STD_ERROR_HANDLE, relay->console.Get());
  g_relay = relay;
  std::atexit(FinishRelay);
}
