#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "documents/item_collections.h"
#include "files/file_operations.h"
#include "persistence/settings_reader.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo dump FILE [--json]\n"
    "\n"
    "Shows a settings file (tarvo.cfg) or an item file (.tvo) exactly as the program\n"
    "reads it: every site with its headlines, every output file and every document\n"
    "template, in file order, before the sites are sorted or the output files' styles\n"
    "resolved. Damaged files are read as far as the program reads them.\n"
    "\n"
    "  --json   one JSON object: {\"sites\": [...], \"output_files\": [...], \"templates\": [...]};\n"
    "           bytes 0x80-0xFF come out as \\u00XX, so every byte can be recovered\n";

void PrintJson(ItemCollections& collections) {
  JsonWriter json;
  json.BeginObject().Key("sites").BeginArray();
  {
    auto sites = collections.Sites();
    for (const auto& site : *sites) {
      json.BeginObject()
          .Key("name").String(site->Name)
          .Key("data_url").String(site->DataUrl)
          .Key("link_url").String(site->LinkUrl)
          .Key("template").String(site->Template)
          .Key("last_checked").String(site->LastChecked)
          .Key("headline_template").String(site->HeadlineTemplate)
          .Key("news").String(site->News)
          .Key("internal_news_template").String(site->InternalNewsTemplate)
          .Key("headlines").BeginArray();
      for (const Headline& headline : site->Headlines) {
        json.BeginObject()
            .Key("text").String(headline.Text)
            .Key("is_new").Bool(headline.IsNew)
            .Key("is_read").Bool(headline.IsRead)
            .EndObject();
      }
      json.EndArray().EndObject();
    }
  }
  json.EndArray().Key("output_files").BeginArray();
  for (const auto& file : collections.OutputFiles()) {
    json.BeginObject()
        .Key("name").String(file->Name)
        .Key("file").String(file->File)
        .Key("style_index").Number(file->StyleIndex)
        .EndObject();
  }
  json.EndArray().Key("templates").BeginArray();
  static constexpr const char* kSectionKeys[DocumentTemplate::kSectionCount] = {
      "heading", "site_heading", "new_headline", "old_headline", "site_closing", "closing"};
  for (const auto& document_template : collections.Templates()) {
    json.BeginObject().Key("name").String(document_template->Name);
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) {
      json.Key(kSectionKeys[i]).String(document_template->section(i));
    }
    json.EndObject();
  }
  json.EndArray().EndObject();
  std::fwrite(json.text().data(), 1, json.text().size(), stdout);
  std::fputc('\n', stdout);
}

void PrintField(const char* name, std::string_view value) {
  std::printf("    %-24s %s\n", name, Readable(value, true).c_str());
}

void PrintReadable(ItemCollections& collections) {
  {
    auto sites = collections.Sites();
    std::printf("sites: %zu\n", sites->size());
    std::size_t number = 0;
    for (const auto& site : *sites) {
      std::printf("  site %zu\n", ++number);
      PrintField("name", site->Name);
      PrintField("data_url", site->DataUrl);
      PrintField("link_url", site->LinkUrl);
      PrintField("template", site->Template);
      PrintField("last_checked", site->LastChecked);
      PrintField("headline_template", site->HeadlineTemplate);
      PrintField("news", site->News);
      PrintField("internal_news_template", site->InternalNewsTemplate);
      std::printf("    headlines: %zu\n", site->Headlines.size());
      std::size_t line = 0;
      for (const Headline& headline : site->Headlines) {
        std::printf("    %4zu  %-3s %-6s %s\n", ++line, headline.IsNew ? "new" : "old",
                    headline.IsRead ? "read" : "unread", Readable(headline.Text, true).c_str());
      }
    }
  }
  std::printf("output_files: %zu\n", collections.OutputFiles().size());
  std::size_t number = 0;
  for (const auto& file : collections.OutputFiles()) {
    std::printf("  output file %zu\n", ++number);
    PrintField("name", file->Name);
    PrintField("file", file->File);
    std::printf("    %-24s %d\n", "style_index", static_cast<int>(file->StyleIndex));
  }
  std::printf("templates: %zu\n", collections.Templates().size());
  static constexpr const char* kSectionNames[DocumentTemplate::kSectionCount] = {
      "heading", "site_heading", "new_headline", "old_headline", "site_closing", "closing"};
  number = 0;
  for (const auto& document_template : collections.Templates()) {
    std::printf("  template %zu\n", ++number);
    PrintField("name", document_template->Name);
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) PrintField(kSectionNames[i], document_template->section(i));
  }
}

int Dump(const std::string& file, bool json) {
  std::string bytes;
  std::string why;
  if (ReadFileContents(file, bytes, &why) != FileReadResult::Read) {
    std::fprintf(stderr, "tarvo dump: cannot read '%s': %s\n", file.c_str(), why.c_str());
    return 2;
  }
  ItemCollections collections;
  try {
    if (!ReadItems(bytes, collections)) {
      std::fprintf(stderr, "tarvo dump: '%s' is damaged; shown as far as it can be read\n", file.c_str());
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tarvo dump: not enough memory to read '%s'\n", file.c_str());
    return 2;
  }
  if (json) {
    PrintJson(collections);
  } else {
    PrintReadable(collections);
  }
  return 0;
}

}  // namespace

CommandRun AddDumpCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "dump", "show a settings or item file as the program reads it", kUsage);
  auto file = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("FILE", *file)->required();
  command->add_flag("--json", *json);
  return [=] { return Dump(*file, *json); };
}
