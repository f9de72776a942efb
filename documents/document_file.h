#pragma once

#include <string>
#include <string_view>

// How replacing a document on disk ended. Callers that follow the program's rule of
// silent failures ignore it; tests and the headless command look at it.
enum class DocumentFileResult {
  Written,       // every byte reached the file
  CannotCreate,  // no new file could be made there, or the path names something other
                 // than a regular file: nothing was touched
  WriteFailed,   // not every byte could be written: the old document is as it was
};

// Replaces the document at |path| with |data| as a whole: readers see the old document or
// the new one, never a part, and a symbolic link stays a link. A relative path is taken
// relative to the process's current directory. |why| gets the reason of a failure.
DocumentFileResult ReplaceDocumentFile(const std::string& path, std::string_view data, std::string* why = nullptr);
