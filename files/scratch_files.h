#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// Small files handed to commands that the program starts and does not wait for: each
// has a name of its own and is never written again, so a command may read it whenever it
// runs; a later start sweeps those older than a day.

// This user's folder for them: "%TEMP%\Tarvo Brindlewick" on Windows; elsewhere
// $XDG_RUNTIME_DIR/tarvo when that is set, else $TMPDIR (or /tmp)/tarvo-UID. Made when
// missing; natively used only when it is a real folder of this user's that nobody else
// may enter (mode 0700), since /tmp is shared. Empty when there is none.
std::string UserScratchFolder();

// Creates a new file "PREFIX-PID-N.txt" in |folder| (N counts up until a name is free,
// so nothing is ever written over) holding |contents|, readable by this user only where
// modes exist. Its path, or empty when it could not be made whole.
std::string CreateScratchFile(const std::string& folder, std::string_view prefix, std::string_view contents);

// Deletes the regular files "PREFIX-*.txt" of |folder| last written more than |age|
// before |now|; returns how many.
std::size_t SweepScratchFiles(const std::string& folder, std::string_view prefix, std::chrono::seconds age,
                              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// True when |name| is one that CreateScratchFile gives with |prefix|.
bool IsScratchFileName(std::string_view name, std::string_view prefix);
