#include "persistence/settings_writer.h"

#include <cstring>

#include "engine/headline.h"
#include "persistence/settings_format.h"

namespace sf = settings_format;

namespace {

void PutByte(std::string& out, unsigned char byte) { out.push_back(static_cast<char>(byte)); }

void PutString(std::string& out, unsigned char tag, const std::string& value) {
  PutByte(out, sf::kStringType);
  PutByte(out, tag);
  const void* zero = std::memchr(value.data(), '\0', value.size());
  const std::size_t length = zero == nullptr ? value.size() : static_cast<std::size_t>(static_cast<const char*>(zero) - value.data());
  out.append(value.data(), length);
  PutByte(out, sf::kEnd);
}

void PutFlag(std::string& out, unsigned char tag, bool value) {
  PutByte(out, 1);
  PutByte(out, tag);
  PutByte(out, value ? 1 : 0);
}

void PutInt32(std::string& out, unsigned char tag, std::int32_t value) {
  PutByte(out, 4);
  PutByte(out, tag);
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) PutByte(out, static_cast<unsigned char>(bits >> shift));
}

template <typename Item, typename WriteRecord>
void PutSection(std::string& out, unsigned char kind, const std::vector<std::unique_ptr<Item>>& items,
                WriteRecord write_record) {
  PutByte(out, kind);
  for (const auto& item : items) {
    PutByte(out, sf::kItemMarker);
    write_record(out, *item);
  }
  PutByte(out, sf::kEnd);
}

}  // namespace

void WriteHeader(std::string& out) {
  out.append(sf::kMagic, sizeof sf::kMagic);
  for (int shift = 0; shift < 32; shift += 8) PutByte(out, static_cast<unsigned char>(sf::kVersion >> shift));
}

void WriteHeadlineRecord(std::string& out, const Headline& headline) {
  PutString(out, sf::kHeadlineText, headline.Text);
  PutFlag(out, sf::kHeadlineIsNew, headline.IsNew);
  PutFlag(out, sf::kHeadlineIsRead, headline.IsRead);
  PutByte(out, sf::kEnd);
}

void WriteSiteRecord(std::string& out, const Site& site) {
  PutString(out, sf::kSiteName, site.Name);
  PutString(out, sf::kSiteDataUrl, site.DataUrl);
  PutString(out, sf::kSiteLinkUrl, site.LinkUrl);
  PutString(out, sf::kSiteTemplate, site.Template);
  PutString(out, sf::kSiteLastChecked, site.LastChecked);
  PutString(out, sf::kSiteHeadlineTemplate, site.HeadlineTemplate);
  PutByte(out, sf::kStringType);
  PutByte(out, sf::kSiteHeadlines);
  for (const Headline& headline : site.Headlines) {
    PutByte(out, sf::kItemMarker);
    WriteHeadlineRecord(out, headline);
  }
  PutByte(out, sf::kEnd);
  PutString(out, sf::kSiteNews, site.News);
  PutString(out, sf::kSiteInternalNewsTemplate, site.InternalNewsTemplate);
  PutByte(out, sf::kEnd);
}

void WriteOutputFileRecord(std::string& out, const OutputFile& file) {
  PutString(out, sf::kOutputFileName, file.Name);
  PutString(out, sf::kOutputFileFile, file.File);
  PutInt32(out, sf::kOutputFileStyleIndex, file.StyleIndex);
  PutByte(out, sf::kEnd);
}

void WriteTemplateRecord(std::string& out, const DocumentTemplate& document_template) {
  PutString(out, sf::kTemplateName, document_template.Name);
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) {
    PutString(out, static_cast<unsigned char>(sf::kTemplateFirstSection + i), document_template.section(i));
  }
  PutByte(out, sf::kEnd);
}

void WriteSitesSection(std::string& out, const std::vector<std::unique_ptr<Site>>& sites) {
  PutSection(out, sf::kSitesSection, sites, WriteSiteRecord);
}

void WriteOutputFilesSection(std::string& out, const std::vector<std::unique_ptr<OutputFile>>& files) {
  PutSection(out, sf::kOutputFilesSection, files, WriteOutputFileRecord);
}

void WriteTemplatesSection(std::string& out, const std::vector<std::unique_ptr<DocumentTemplate>>& templates) {
  PutSection(out, sf::kTemplatesSection, templates, WriteTemplateRecord);
}

void WriteAllSections(std::string& out, ItemCollections& collections) {
  {
    auto sites = collections.Sites();
    WriteSitesSection(out, *sites);
  }
  WriteOutputFilesSection(out, collections.OutputFiles());
  WriteTemplatesSection(out, collections.Templates());
}

std::string WriteSettingsFile(ItemCollections& collections) {
  std::string out;
  WriteHeader(out);
  WriteAllSections(out, collections);
  return out;
}
