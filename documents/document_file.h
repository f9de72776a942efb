#pragma once

#include <string>
#include <string_view>

// How replacing a document on disk ended. Callers that follow the program's rule of
// silent failures ignore it; tests and the headless command look at it.
enum class DocumentFileResult {
  Written,       // every byte reached the file
  CannotCreate,  // the file could not be created or emptied; nothing was touched
  WriteFailed,   // the file was emptied but not every byte could be written
};

// Creates |path| or empties it, lets other programs read it meanwhile, writes all of
// |data| (as many calls as the system needs, a short write is not success) and closes it.
// A relative path is taken relative to the process's current directory.
DocumentFileResult ReplaceDocumentFile(const std::string& path, std::string_view data);
