#pragma once

#include <cstdint>
#include <string>

#include "engine/list_view_item.h"

class DocumentTemplate;

// A document on disk and the template ("Style") it is written from. Style refers to a
// template of the template collection; StyleIndex is its stored position.
class OutputFile : public ListViewItem {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = default;
  OutputFile& operator=(const OutputFile&) = default;

  std::int32_t GetColumnCount() const override;
  int GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const override;
  std::int32_t Compare(const ListViewItem* other, std::int32_t column) const override;
  int GetImageIndex() const override;

  std::string Name = "New Output File";
  std::string File = "news.html";
  std::int32_t StyleIndex = 0;
  const DocumentTemplate* Style = nullptr;
};
