/*
 * Shows an output file as a list row with two columns, name and path; each is also the sort key
 * for its own column.
 */
#include "documents/output_file.h"

#include "base/case_fold.h"

std::int32_t OutputFile::GetColumnCount() const { return 2; }

int OutputFile::GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const {
  switch (column) {
    case 0: return PutItemText(Name, buffer);
    case 1: return PutItemText(File, buffer);
    default: return PutInvalidIndex(buffer);
  }
}

std::int32_t OutputFile::Compare(const ListViewItem* other_item, std::int32_t column) const {
  const auto* other = dynamic_cast<const OutputFile*>(other_item);
  // Another kind of item, like an unknown column below, ranks as equal.
  if (other == nullptr) return 0;
  switch (column) {
    case 0: return CaseFoldCompare(Name, other->Name);
    case 1: return CaseFoldCompare(File, other->File);
    default: return 0;
  }
}

int OutputFile::GetImageIndex() const { return 1; }
