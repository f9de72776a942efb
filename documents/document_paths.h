#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/item_collections.h"

class OutputFile;
class Site;

// The marker that makes an output file write one document per site.
inline constexpr std::string_view kSitePathMarker = "%{site}";

// A site's name made into a file name every file system takes: letters (of any script),
// digits, '-', '_', '.' and blanks kept, everything else '_'; no leading dot, no
// trailing dot or blank, no Windows device name (CON, NUL, COM1, ...), at most 120 bytes.
std::string SafeFileName(std::string_view name);

// One document an output file writes: its path, and the site it holds alone (null for
// the document of every site).
struct PlannedDocument {
  std::string Path;
  const Site* OnlySite = nullptr;
};

// The documents |file| writes: one of every site, or, when its File holds "%{site}", one
// per site with that marker replaced by the site's safe name. Two sites whose names
// would give one path are told apart by " (2)", " (3)", ... (compared without case, as
// Windows compares names). The caller holds the data lock.
std::vector<PlannedDocument> PlanDocuments(const OutputFile& file, const ItemCollections::SiteList& sites);

// True when |file| writes one document per site.
bool WritesOnePerSite(const OutputFile& file);
// The folder the documents of such a file are written into ("" for the current one).
std::string DocumentFolder(const OutputFile& file);
