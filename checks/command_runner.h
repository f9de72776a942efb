#pragma once

#include <string>
#include <utility>
#include <vector>

// Starts the after-check command: the text is handed to the system's command line
// unchanged (no placeholders, no quoting) in a new process that nobody waits for, with
// the program's environment and |environment| on top of it (a name given there
// replaces the program's own value).
// Windows: CreateProcessA with an environment block, shown with SW_SHOWNORMAL as WinExec
// would. Elsewhere: /bin/sh -c in a process of its own group, its signal mask and
// dispositions reset and no descriptor but 0, 1 and 2 inherited, started through a
// short-lived intermediate that is reaped at once, so the command is never a zombie of
// ours.
class CommandRunner {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  CommandRunner() = default;
  virtual ~CommandRunner() = default;
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // True when the command was handed to the system; an empty text starts nothing.
  virtual bool Start(const std::string& command_line, const Environment& environment);
  bool Start(const std::string& command_line) { return Start(command_line, {}); }

  // The program's environment, "NAME=value" each, with |environment| set on top: each
  // of the program's entries of a name given there is left out. Windows compares names
  // without regard to case, as its environment does.
  static std::vector<std::string> MergedEnvironment(const std::vector<std::string>& own,
                                                    const Environment& environment);
};
