/*
 * Looks at the letter after each slash and sets the matching switch; a null line leaves both off.
 */
#include "shell/command_line_switches.h"

#include <cstring>

CommandLineSwitches ScanSwitches(const char* command_line) {
  CommandLineSwitches switches;
  if (command_line == nullptr) return switches;
  const char* at = command_line;
  while ((at = std::strchr(at, '/')) != nullptr) {
    const char letter = at[1];
    if (letter == '\0') break;  // a slash that ends the line
    if (letter == 'R' || letter == 'r') switches.MarkRead = true;
    if (letter == 'S' || letter == 's') switches.Silent = true;
    // The letter is skipped too, so "//s" sets nothing.
    at += 2;
  }
  return switches;
}
