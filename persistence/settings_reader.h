#pragma once

#include <string_view>

#include "documents/item_collections.h"

// Reads a settings file or an item file and appends every record as a new item at the
// end of its collection, in file order; nothing is cleared, sorted or resolved here.
//
// The reader is tolerant: the first 8 bytes are not examined; bytes that fit no
// structure are passed over; unknown fields are skipped by their type; an early end
// keeps everything read so far, the item being read included. Every step consumes input,
// so any byte string ends. The data lock is held from the start to the end of each
// sites section.
void ReadItems(std::string_view bytes, ItemCollections& collections);
