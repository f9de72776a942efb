#pragma once

// The start-up switches: a slash and a letter, in either case, anywhere on the command
// line; only the first letter after a slash counts ("/silent" is /S).
struct CommandLineSwitches {
  bool MarkRead = false;  // /R
  bool Silent = false;    // /S
};

CommandLineSwitches ScanSwitches(const char* command_line);
