#include "documents/document_file.h"

#include "files/atomic_file_writer.h"
#include "files/file_operations.h"

DocumentFileResult ReplaceDocumentFile(const std::string& path, std::string_view data, std::string* why) {
  AtomicFileWriter file;
  // Written again after every check: never seen cut matters, surviving a power cut not.
  if (!file.Open(path, AtomicFileWriter::Durability::Unsynced)) {
    if (why != nullptr) *why = file.Error();
    return DocumentFileResult::CannotCreate;
  }
  if (file.Write(data) && file.Commit()) return DocumentFileResult::Written;
  // Windows renames nothing over a document that a browser or viewer holds open. The new
  // document was just written whole beside it, so there is room to rewrite it in place.
  if (file.TargetInUse() && OverwriteFile(file.FinalTarget(), data)) return DocumentFileResult::Written;
  if (why != nullptr) *why = file.Error();
  return DocumentFileResult::WriteFailed;
}
