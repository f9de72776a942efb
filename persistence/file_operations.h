#pragma once

#include <string>

// The few file operations that saving and loading need, with one implementation per
// platform. Failures come back as false and change nothing else.

// True when |path| names an existing file that can be opened (not a folder).
bool FileIsPresent(const std::string& path);

// True when |path| exists and is marked read-only: the read-only attribute on Windows;
// elsewhere no write permission bit at all, or none for this user.
bool FileIsReadOnly(const std::string& path);

// Copies |from| to |to|, replacing |to| even when it is read-only.
bool CopyFileOver(const std::string& from, const std::string& to);

// Deletes |path|, clearing a read-only mark first (a copy can inherit one).
bool DeleteFileAnyway(const std::string& path);

// The whole file, byte for byte. False when it cannot be opened or read.
bool ReadFileContents(const std::string& path, std::string& contents);

// Creates |path| and every missing folder above it; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
