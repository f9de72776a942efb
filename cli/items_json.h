#pragma once

#include <string>
#include <string_view>

#include "documents/item_collections.h"

// The three collections as one JSON object, {"sites": [...], "output_files": [...],
// "templates": [...]}, each item's fields named and ordered by the item field tables, a
// site's headlines and health (health_json.h) after its fields. Texts keep every byte (see JsonWriter). No line break
// at the end.
std::string ItemsToJson(ItemCollections& collections);

// The reverse, for the same shape: appends the items of |json| to |out| in text order,
// or, on any error, adds nothing and says where and why in |why| ("line L, column C
// (offset O): ..."). A key left out gives the item's default; an unknown or repeated key
// is an error. Texts hold bytes (a zero byte is kept here; the file format ends a text
// at it), style_index is a whole number that fits 32 bits, is_new and is_read booleans.
// Nothing is sorted or resolved.
bool ItemsFromJson(std::string_view json, ItemCollections& out, std::string* why);
