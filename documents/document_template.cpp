/*
 * Shows a template as a list row with one column: its name is both the text and the sort key,
 * compared without regard to case.
 */
#include "documents/document_template.h"

#include "base/case_fold.h"

std::int32_t DocumentTemplate::GetColumnCount() const { return 1; }

int DocumentTemplate::GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const {
  if (column == 0) return PutItemText(Name, buffer);
  return PutInvalidIndex(buffer);
}

// Templates have one column, so every column sorts by name.
std::int32_t DocumentTemplate::Compare(const ListViewItem* other_item, std::int32_t) const {
  const auto* other = dynamic_cast<const DocumentTemplate*>(other_item);
  // An item of another kind ranks as equal.
  if (other == nullptr) return 0;
  return CaseFoldCompare(Name, other->Name);
}

int DocumentTemplate::GetImageIndex() const { return 2; }
