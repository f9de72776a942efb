/*
 * Exports chosen items to a file and imports them back. Each export takes copies from the
 * collections, writes a header and one section into a string, and saves that in one go. Imports
 * check the header, read into separate collections and append the result; every way out of an
 * import then resolves styles and sorts the sites.
 */
#include "persistence/item_file.h"

#include <new>

#include "files/atomic_file_writer.h"
#include "files/file_operations.h"
#include "persistence/settings_reader.h"
#include "persistence/settings_writer.h"

namespace {

// Either pointer may be null. warning is set only on success and why only on failure, so the
// caller should go by the return value first.
bool WriteItemFile(const std::string& path, const std::string& contents, std::string* why, std::string* warning) {
  AtomicFileWriter file;
  if (file.Open(path) && file.Write(contents) && file.Commit()) {
    if (warning != nullptr) *warning = file.Warning();
    return true;
  }
  if (why != nullptr) *why = file.Error();
  return false;
}

// The whole file is composed in memory before the path is touched. write_section must accept the
// type of copies it is paired with, which the compiler checks for each export.
template <typename Copies, typename WriteSection>
bool Export(const std::string& path, const Copies& copies, WriteSection write_section, std::string* why,
            std::string* warning) {
  std::string contents;
  WriteHeader(contents);
  write_section(contents, copies);
  return WriteItemFile(path, contents, why, warning);
}

}  // namespace

bool ExportSites(ItemCollections& collections, const std::vector<const Site*>& sites, const std::string& path,
                 std::string* why, std::string* warning) {
  // How a site's checks went here is of no use to whoever imports it elsewhere.
  auto copies = collections.CopySites(sites);
  for (const auto& copy : copies) copy->Health = SiteHealth{};
  return Export(path, copies, WriteSitesSection, why, warning);
}

bool ExportOutputFiles(ItemCollections& collections, const std::vector<const OutputFile*>& files,
                       const std::string& path, std::string* why, std::string* warning) {
  // The copies are a temporary that lives until Export returns, long enough for the section to be
  // written.
  return Export(path, collections.CopyOutputFiles(files), WriteOutputFilesSection, why, warning);
}

bool ExportTemplates(ItemCollections& collections, const std::vector<const DocumentTemplate*>& templates,
                     const std::string& path, std::string* why, std::string* warning) {
  return Export(path, collections.CopyTemplates(templates), WriteTemplatesSection, why, warning);
}

ImportResult ImportItems(ItemCollections& collections, const std::string& path, std::string* why) {
  std::string contents;
  if (ReadFileContents(path, contents, why) != FileReadResult::Read) {
    // Done here too, although nothing was added, so that the collections end in the same state as
    // after an import.
    collections.ResolveStyles();
    collections.SortSites();
    return ImportResult::Unreadable;
  }
  return ImportItemBytes(collections, contents, why);
}

ImportResult ImportItemBytes(ItemCollections& collections, std::string_view bytes, std::string* why) {
  ImportResult result = ImportResult::Imported;
  // Bytes without the header are not parsed at all, and nothing is added.
  if (!HasHeader(bytes)) {
    result = ImportResult::NotItemFile;
  } else {
    // Read into collections of their own first, so that a file too large for the memory
    // adds nothing rather than part of itself.
    try {
      ItemCollections read;
      // Damaged does not stop the import: the items that could be read are still appended below.
      if (!ReadItems(bytes, read)) result = ImportResult::Damaged;
      collections.Append(read);
    } catch (const std::bad_alloc&) {
      // Covers running out of memory in Append as well as in reading. This is the only place where
      // this function itself writes to why.
      result = ImportResult::Unreadable;
      if (why != nullptr) *why = "not enough memory to read it";
    }
  }
  // Comes after Append, so that the new items are resolved and sorted along with the old ones.
  collections.ResolveStyles();
  collections.SortSites();
  return result;
}
