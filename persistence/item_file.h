#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/item_collections.h"

// Item files: the settings file format with one section, for carrying items between
// collections. Exports take copies first (the sites under the data lock only while
// copying) and write without any lock. Results are for callers that report them; the
// program itself says nothing.

// Writes the given items, in the given order, to |path| (replaced whole; only a regular
// file is replaced). False when the file cannot be written, with the reason in |why|;
// it is then left as it was. True with |warning| set when the file is in place but may
// not survive a power cut (see AtomicFileWriter::Warning). Sites go without their health.
bool ExportSites(ItemCollections& collections, const std::vector<const Site*>& sites, const std::string& path,
                 std::string* why = nullptr, std::string* warning = nullptr);
bool ExportOutputFiles(ItemCollections& collections, const std::vector<const OutputFile*>& files,
                       const std::string& path, std::string* why = nullptr, std::string* warning = nullptr);
bool ExportTemplates(ItemCollections& collections, const std::vector<const DocumentTemplate*>& templates,
                     const std::string& path, std::string* why = nullptr, std::string* warning = nullptr);

enum class ImportResult {
  Imported,
  Damaged,       // read as far as it goes: the items read up to there were added
  NotItemFile,   // no header of the format (a web page, say): nothing added
  Unreadable,    // missing, not a regular file, or too large for the memory: nothing added
};

// Appends every item of any file of the format (settings file or item file, sections of
// every kind), then resolves every output file's style and sorts the sites. Neither
// saves nor touches the options. When nothing is added, styles are still resolved and
// the sites sorted. |why| gets the reason when Unreadable.
ImportResult ImportItems(ItemCollections& collections, const std::string& path, std::string* why = nullptr);
// The same for the bytes of a file already read (never Unreadable but for memory).
ImportResult ImportItemBytes(ItemCollections& collections, std::string_view bytes, std::string* why = nullptr);
