#pragma once

#include <string>

// Starts the after-check command: the text is handed to the system's command line
// unchanged (no placeholders, no quoting) in a new process that nobody waits for.
// Windows: WinExec with SW_SHOWNORMAL. Elsewhere: /bin/sh -c in a process of its own
// group, its signal mask and dispositions reset and no descriptor but 0, 1 and 2
// inherited, started through a short-lived intermediate that is reaped at once, so the
// command is never a zombie of ours.
class CommandRunner {
 public:
  CommandRunner() = default;
  virtual ~CommandRunner() = default;
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // True when the command was handed to the system; an empty text starts nothing.
  virtual bool Start(const std::string& command_line);
};
