#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "documents/item_collections.h"

struct Headline;

// What a site record holds. The settings file holds the fields added to the format
// (settings_format.h) too, each only when it is set; an item file holds the fields of the
// original format alone, which is fixed, for installations of every age.
enum class RecordForm { SettingsFile, ItemFile };

// Writers of the settings file format. Each appends to |out|; every field of the original
// format is written in its fixed order, empty strings included. A string is written up to
// its first zero byte, since the format has no way to hold one.
void WriteHeader(std::string& out);
void WriteHeadlineRecord(std::string& out, const Headline& headline, RecordForm form = RecordForm::SettingsFile);
void WriteSiteRecord(std::string& out, const Site& site, RecordForm form = RecordForm::SettingsFile);
void WriteOutputFileRecord(std::string& out, const OutputFile& file);
void WriteTemplateRecord(std::string& out, const DocumentTemplate& document_template);

// A section: kind byte, each item as marker byte 4 and a record, end byte. The caller
// holds the data lock for a list of the collection's sites.
void WriteSitesSection(std::string& out, const std::vector<std::unique_ptr<Site>>& sites,
                       RecordForm form = RecordForm::SettingsFile);
void WriteOutputFilesSection(std::string& out, const std::vector<std::unique_ptr<OutputFile>>& files);
void WriteTemplatesSection(std::string& out, const std::vector<std::unique_ptr<DocumentTemplate>>& templates);

// Where the writers put bytes when they do not build a string: Reserve makes room for
// exactly |size| bytes, the size the writer counted by running over the record once
// without writing; Commit takes the bytes up to |end|, and ends the process when the
// writer went past that room, before anything it made can be saved.
class SettingsOutput {
 public:
  virtual ~SettingsOutput() = default;
  char* Reserve(std::size_t size) {
    room_ = ReserveRoom(size);
    room_size_ = size;
    return room_;
  }
  void Commit(const char* end);

 protected:
  SettingsOutput() = default;
  SettingsOutput(const SettingsOutput&) = default;
  SettingsOutput& operator=(const SettingsOutput&) = default;

 private:
  // Room for at least |size| bytes; the bytes up to |end| are taken.
  virtual char* ReserveRoom(std::size_t size) = 0;
  virtual void CommitRoom(const char* end) = 0;

  char* room_ = nullptr;
  std::size_t room_size_ = 0;
};

// The three sections of a settings file, without the header; the data lock is held only
// while the sites are written.
void WriteAllSections(std::string& out, ItemCollections& collections);
void WriteAllSections(SettingsOutput& out, ItemCollections& collections);

// Header and the three sections: the whole settings file.
std::string WriteSettingsFile(ItemCollections& collections);
