#pragma once

#include <cstdint>
#include <string_view>

// One row of the main list. The list asks the item for its texts, icon and order
// whenever it paints or sorts; the item never learns which row shows it.
class ListViewItem {
 public:
  static constexpr int kTextBufferSize = 256;  // GetItemText writes at most 255 bytes and a zero

  virtual ~ListViewItem() = default;

  virtual std::int32_t GetColumnCount() const;
  // Returns 0 on success, 1 on failure (an unknown column: the text "Invalid Index").
  virtual int GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const;
  // Negative when this item sorts first; 0 when |other| is null or of another kind.
  virtual std::int32_t Compare(const ListViewItem* other, std::int32_t column) const;
  virtual int GetImageIndex() const;

 protected:
  ListViewItem() = default;
  ListViewItem(const ListViewItem&) = default;
  ListViewItem& operator=(const ListViewItem&) = default;

  // Copies at most 255 bytes of |text| and a terminating zero into |buffer|; returns 0.
  static int PutItemText(std::string_view text, char (&buffer)[kTextBufferSize]);
  // Writes "Invalid Index" and returns 1.
  static int PutInvalidIndex(char (&buffer)[kTextBufferSize]);
};
