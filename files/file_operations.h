#pragma once

#include <string>
#include <string_view>

// The few file operations that saving, loading and reading pages need, with one
// implementation per platform. Failures come back as results and change nothing else.

// True when |path| names an existing file that can be opened (not a folder).
bool FileIsPresent(const std::string& path);

// True when |path| exists and is marked read-only: the read-only attribute on Windows;
// elsewhere no write permission bit at all, or none for this user.
bool FileIsReadOnly(const std::string& path);

// Copies the regular file |from| to |to|, replacing |to| even when it is read-only. A
// device, a pipe or a folder is not copied.
bool CopyFileOver(const std::string& from, const std::string& to);

enum class BackupResult { Linked, Copied, Failed };

// Gives the regular file |from| the second name |to| (a hard link), replacing |to|, so
// that no byte is copied; where the file system cannot link (another volume, no hard
// links there, not permitted, a read-only file on Windows, whose mark both names share),
// copies it as CopyFileOver does. Only for a file that is replaced and never written in
// place: a link would see such writes. A symbolic link |from| is followed.
BackupResult LinkOrCopyFile(const std::string& from, const std::string& to);

// Deletes |path|, clearing a read-only mark first (a copy can inherit one).
bool DeleteFileAnyway(const std::string& path);

enum class FileReadResult {
  Read,
  Missing,     // nothing at that path
  Unreadable,  // there is something, but not a regular file that could be read whole
};

// The whole regular file, byte for byte; a symbolic link is followed. Anything else (a
// folder, a device, a pipe, which could block or never end) is Unreadable without being
// read, as is a file too large for the memory. |why| gets a short reason when not Read.
// The file is read in one piece into a buffer of its size; a file that grew meanwhile
// is still read to its end.
FileReadResult ReadFileContents(const std::string& path, std::string& contents, std::string* why = nullptr);

// The path of the file that |path| finally names, symbolic links followed; it need not
// exist (a link to a file still to be made). |path| itself when it is no link or the
// links cannot be followed (a loop).
std::string FinalTargetOf(const std::string& path);

// Empties the existing regular file |path| and writes |data| into it, letting others read
// it meanwhile. Not atomic: for a file that cannot be replaced because it is held open.
bool OverwriteFile(const std::string& path, std::string_view data, std::string* why = nullptr);

// Creates |path| and every missing folder above it; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
