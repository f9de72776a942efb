#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// How long a temporary file must have gone unwritten before a sweep may take it.
inline constexpr std::chrono::minutes kAbandonedAfter{1};

// Removes the temporary files that writers of |target| (see AtomicFileWriter) left beside
// it when they were killed: those last written more than kAbandonedAfter before |now|
// that no writer still holds (an advisory lock natively; on Windows any open handle), so
// that a file another process is writing at this moment is never touched. Other files,
// even ones named much alike, stay. |target|'s links are followed, as the writer follows
// them. Returns how many were removed; a failure removes nothing more.
std::size_t SweepAbandonedTemporaryFiles(const std::string& target,
                                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
