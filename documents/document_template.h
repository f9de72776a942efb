/*
 * Holds a template's name and its section texts, and lets the base class's list interface show it
 * as a row.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/list_view_item.h"

// A named set of six sections from which output documents are written.
class DocumentTemplate : public ListViewItem {
 public:
  // The values are positions in sections_, so a new section needs kSectionCount raised with it.
  enum Section : int { Heading = 0, SiteHeading, NewHeadline, OldHeadline, SiteClosing, Closing };
  static constexpr int kSectionCount = 6;

  DocumentTemplate() = default;
  DocumentTemplate(const DocumentTemplate&) = default;
  DocumentTemplate& operator=(const DocumentTemplate&) = default;

  // The caller keeps the index from 0 to 5, as no range check is made here.
  std::string& section(int index) { return sections_[static_cast<std::size_t>(index)]; }
  const std::string& section(int index) const { return sections_[static_cast<std::size_t>(index)]; }

  std::int32_t GetColumnCount() const override;
  int GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const override;
  std::int32_t Compare(const ListViewItem* other, std::int32_t column) const override;
  int GetImageIndex() const override;

  std::string Name = "New Document Template";

 private:
  std::array<std::string, kSectionCount> sections_;
};
