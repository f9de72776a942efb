#pragma once

#include <string>
#include <vector>

#include "documents/item_collections.h"

// Item files: the settings file format with one section, for carrying items between
// collections. Exports take copies first (the sites under the data lock only while
// copying) and write without any lock. Results are for callers that report them; the
// program itself says nothing.

// Writes the given items, in the given order, to |path| (replaced whole). False when the
// file cannot be written; it is then left as it was.
bool ExportSites(ItemCollections& collections, const std::vector<const Site*>& sites, const std::string& path);
bool ExportOutputFiles(ItemCollections& collections, const std::vector<const OutputFile*>& files, const std::string& path);
bool ExportTemplates(ItemCollections& collections, const std::vector<const DocumentTemplate*>& templates,
                     const std::string& path);

// Appends every item of any file of the format (settings file or item file, sections of
// every kind), then resolves every output file's style and sorts the sites. Neither
// saves nor touches the options. False when the file cannot be read: nothing is added,
// but styles are still resolved and the sites sorted.
bool ImportItems(ItemCollections& collections, const std::string& path);
