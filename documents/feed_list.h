#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "documents/item_collections.h"

// An OPML 2.0 list of every feed the output files write (each document whose path ends
// in .xml, .rss or .atom; one per site for a file that writes one per site), so that a
// feed reader subscribes to all of them at once. Each outline's xmlUrl is |base_url|
// followed by the document's path, or, without a base URL or for an absolute path, the
// document's file: address. |folder| is where relative paths start (the settings
// folder), |count| gets the number of feeds. The caller holds no lock.
std::string BuildFeedList(ItemCollections& collections, std::string_view base_url, std::string_view folder,
                          std::time_t now, std::size_t* count = nullptr);
