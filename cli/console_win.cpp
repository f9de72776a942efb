#include "cli/console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/console_relay_win.h"
#include "files/windows_error.h"

void PrepareConsole() {
  // The same bytes as elsewhere: LF line ends, and a page template read from stdin as sent.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The manifest makes the program's strings UTF-8; a console shows them as characters.
  RelayConsoleOutput();
}

bool ChangeFolder(const std::string& folder, std::string& why) {
  if (::SetCurrentDirectoryA(folder.c_str())) return true;
  why = WindowsErrorText(::GetLastError());
  return false;
}

std::string CurrentFolder() {
  char buffer[MAX_PATH * 4];
  const DWORD length = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string(".");
}

bool SomethingIsAt(const std::string& path) {
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
