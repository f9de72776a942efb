/*
 * Gives the answers of a list row that overrides nothing, and the bounded copy into the text
 * buffer that derived rows share.
 */
#include "engine/list_view_item.h"

#include <algorithm>
#include <cstring>

std::int32_t ListViewItem::GetColumnCount() const { return 0; }

int ListViewItem::GetItemText(std::int32_t, char (&buffer)[kTextBufferSize]) const {
  PutItemText("'virtual ListViewItem::GetItemText' should be overloaded", buffer);
  return 1;
}

std::int32_t ListViewItem::Compare(const ListViewItem*, std::int32_t) const { return 0; }

int ListViewItem::GetImageIndex() const { return -1; }

int ListViewItem::PutItemText(std::string_view text, char (&buffer)[kTextBufferSize]) {
  // One byte is kept for the terminating zero: a 300-byte text keeps its first 255 bytes.
  const std::size_t n = std::min<std::size_t>(text.size(), kTextBufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 0;
}

int ListViewItem::PutInvalidIndex(char (&buffer)[kTextBufferSize]) {
  PutItemText("Invalid Index", buffer);
  return 1;
}
