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
//
// True when the input was whole: the format's header, and every byte fitting the
// structure up to an end between sections (fields of unknown tags included). False when
// the input ended inside a structure, held bytes that fit none, or lacked the header;
// what could be read was read all the same. Empty input is whole.
bool ReadItems(std::string_view bytes, ItemCollections& collections);

// True when |bytes| start with the format's magic, as every settings and item file does.
bool HasHeader(std::string_view bytes);
