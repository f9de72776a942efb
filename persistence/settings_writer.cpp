#include "persistence/settings_writer.h"

#include <cstring>

#include "engine/headline.h"
#include "persistence/settings_format.h"

namespace sf = settings_format;

namespace {

// Each record is written in two steps: an upper bound of its size first, for which the
// output makes room, then the bytes through a plain pointer.
class Sink {
 public:
  explicit Sink(char* next) : next_(next) {}
  char* next() const { return next_; }

  void Byte(unsigned char byte) { *next_++ = static_cast<char>(byte); }

  // Up to the first zero byte: the format cannot hold one inside a string.
  void String(unsigned char tag, const std::string& value) {
    Byte(sf::kStringType);
    Byte(tag);
    const void* zero = std::memchr(value.data(), '\0', value.size());
    const std::size_t length =
        zero == nullptr ? value.size() : static_cast<std::size_t>(static_cast<const char*>(zero) - value.data());
    std::memcpy(next_, value.data(), length);
    next_ += length;
    Byte(sf::kEnd);
  }

  void Flag(unsigned char tag, bool value) {
    Byte(1);
    Byte(tag);
    Byte(value ? 1 : 0);
  }

  void Int32(unsigned char tag, std::int32_t value) {
    Byte(4);
    Byte(tag);
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<unsigned char>(bits >> shift));
  }

 private:
  char* next_;
};

constexpr std::size_t kStringOverhead = 3;  // type, tag, zero byte

std::size_t RecordSize(const Headline& headline) { return headline.Text.size() + kStringOverhead + 3 + 3 + 1; }

std::size_t RecordSize(const Site& site) {
  std::size_t size = site.Name.size() + site.DataUrl.size() + site.LinkUrl.size() + site.Template.size() +
                     site.LastChecked.size() + site.HeadlineTemplate.size() + site.News.size() +
                     site.InternalNewsTemplate.size() + 8 * kStringOverhead + 3 + 1;
  for (const Headline& headline : site.Headlines) size += 1 + RecordSize(headline);
  return size;
}

std::size_t RecordSize(const OutputFile& file) { return file.Name.size() + file.File.size() + 2 * kStringOverhead + 6 + 1; }

std::size_t RecordSize(const DocumentTemplate& document_template) {
  std::size_t size = document_template.Name.size() + kStringOverhead + 1;
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) size += document_template.section(i).size() + kStringOverhead;
  return size;
}

void PutRecord(Sink& out, const Headline& headline) {
  out.String(sf::kHeadlineText, headline.Text);
  out.Flag(sf::kHeadlineIsNew, headline.IsNew);
  out.Flag(sf::kHeadlineIsRead, headline.IsRead);
  out.Byte(sf::kEnd);
}

void PutRecord(Sink& out, const Site& site) {
  out.String(sf::kSiteName, site.Name);
  out.String(sf::kSiteDataUrl, site.DataUrl);
  out.String(sf::kSiteLinkUrl, site.LinkUrl);
  out.String(sf::kSiteTemplate, site.Template);
  out.String(sf::kSiteLastChecked, site.LastChecked);
  out.String(sf::kSiteHeadlineTemplate, site.HeadlineTemplate);
  out.Byte(sf::kStringType);
  out.Byte(sf::kSiteHeadlines);
  for (const Headline& headline : site.Headlines) {
    out.Byte(sf::kItemMarker);
    PutRecord(out, headline);
  }
  out.Byte(sf::kEnd);
  out.String(sf::kSiteNews, site.News);
  out.String(sf::kSiteInternalNewsTemplate, site.InternalNewsTemplate);
  out.Byte(sf::kEnd);
}

void PutRecord(Sink& out, const OutputFile& file) {
  out.String(sf::kOutputFileName, file.Name);
  out.String(sf::kOutputFileFile, file.File);
  out.Int32(sf::kOutputFileStyleIndex, file.StyleIndex);
  out.Byte(sf::kEnd);
}

void PutRecord(Sink& out, const DocumentTemplate& document_template) {
  out.String(sf::kTemplateName, document_template.Name);
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) {
    out.String(static_cast<unsigned char>(sf::kTemplateFirstSection + i), document_template.section(i));
  }
  out.Byte(sf::kEnd);
}

// Appends to a string: grown by each Reserve, cut back by each Commit.
class StringOutput : public SettingsOutput {
 public:
  explicit StringOutput(std::string& out) : out_(out) {}
  char* Reserve(std::size_t size) override {
    const std::size_t start = out_.size();
    out_.resize(start + size);
    return out_.data() + start;
  }
  void Commit(const char* end) override { out_.resize(static_cast<std::size_t>(end - out_.data())); }

 private:
  std::string& out_;
};

template <typename Item>
void PutItem(SettingsOutput& out, const Item& item, bool with_marker) {
  Sink sink(out.Reserve(RecordSize(item) + 1));
  if (with_marker) sink.Byte(sf::kItemMarker);
  PutRecord(sink, item);
  out.Commit(sink.next());
}

template <typename Item>
void PutSection(SettingsOutput& out, unsigned char kind, const std::vector<std::unique_ptr<Item>>& items) {
  Sink start(out.Reserve(1));
  start.Byte(kind);
  out.Commit(start.next());
  for (const auto& item : items) PutItem(out, *item, true);
  Sink end(out.Reserve(1));
  end.Byte(sf::kEnd);
  out.Commit(end.next());
}

// For a string: the size of the whole section first, so that it grows once.
template <typename Item>
void PutSection(std::string& out, unsigned char kind, const std::vector<std::unique_ptr<Item>>& items) {
  std::size_t bound = out.size() + 2;
  for (const auto& item : items) bound += 1 + RecordSize(*item);
  out.reserve(bound);
  StringOutput output(out);
  PutSection(static_cast<SettingsOutput&>(output), kind, items);
}

template <typename Item>
void PutOneRecord(std::string& out, const Item& item) {
  StringOutput output(out);
  PutItem(output, item, false);
}

}  // namespace

void WriteHeader(std::string& out) {
  out.append(sf::kMagic, sizeof sf::kMagic);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(sf::kVersion >> shift));
}

void WriteHeadlineRecord(std::string& out, const Headline& headline) { PutOneRecord(out, headline); }
void WriteSiteRecord(std::string& out, const Site& site) { PutOneRecord(out, site); }
void WriteOutputFileRecord(std::string& out, const OutputFile& file) { PutOneRecord(out, file); }
void WriteTemplateRecord(std::string& out, const DocumentTemplate& document_template) {
  PutOneRecord(out, document_template);
}

void WriteSitesSection(std::string& out, const std::vector<std::unique_ptr<Site>>& sites) {
  PutSection(out, sf::kSitesSection, sites);
}

void WriteOutputFilesSection(std::string& out, const std::vector<std::unique_ptr<OutputFile>>& files) {
  PutSection(out, sf::kOutputFilesSection, files);
}

void WriteTemplatesSection(std::string& out, const std::vector<std::unique_ptr<DocumentTemplate>>& templates) {
  PutSection(out, sf::kTemplatesSection, templates);
}

void WriteAllSections(std::string& out, ItemCollections& collections) {
  {
    auto sites = collections.Sites();
    WriteSitesSection(out, *sites);
  }
  WriteOutputFilesSection(out, collections.OutputFiles());
  WriteTemplatesSection(out, collections.Templates());
}

void WriteAllSections(SettingsOutput& out, ItemCollections& collections) {
  {
    auto sites = collections.Sites();
    PutSection(out, sf::kSitesSection, *sites);
  }
  PutSection(out, sf::kOutputFilesSection, collections.OutputFiles());
  PutSection(out, sf::kTemplatesSection, collections.Templates());
}

std::string WriteSettingsFile(ItemCollections& collections) {
  std::string out;
  WriteHeader(out);
  WriteAllSections(out, collections);
  return out;
}
