#include "checks/command_runner.h"

#include <windows.h>

bool CommandRunner::Start(const std::string& command_line) {
  if (command_line.empty()) return false;
  // WinExec returns at once; values above 31 mean the program was started.
  return WinExec(command_line.c_str(), SW_SHOWNORMAL) > 31;
}
