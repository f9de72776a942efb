#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/readable_text.h"
#include "engine/reference_template.h"
#include "engine/template_matching.h"
#include "files/file_operations.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvo try --page FILE --template FILE\n"
    "                 [--headline-template TEXT | --headline-template-file FILE]\n"
    "                 [--news-template TEXT | --news-template-file FILE] [--json]\n"
    "\n"
    "Runs a site's three templates over a saved page and shows what a check would find:\n"
    "the fields the page template cuts out (numbered from 1, as the other templates\n"
    "refer to them), the headlines and the News line.\n"
    "\n"
    "  --page FILE                  the page, as downloaded (raw bytes)\n"
    "  --template FILE              the page template: pieces and %i (capture) / %s (skip)\n"
    "  --headline-template TEXT     builds one headline per group of fields: %1% raw, %n1% reduced\n"
    "  --headline-template-file FILE  the same, read from a file\n"
    "  --news-template TEXT         builds the News line from absolute field numbers\n"
    "  --news-template-file FILE    the same, read from a file\n"
    "  --json                       one JSON object; bytes 0x80-0xFF come out as \\u00XX\n"
    "\n"
    "Files are read byte for byte: a template written with CR LF line breaks matches\n"
    "only where the page has CR LF.\n";

struct TryOptions {
  std::string page_file;
  std::string template_file;
  std::string headline_template;
  std::string headline_template_file;
  std::string news_template;
  std::string news_template_file;
  bool json = false;
};

// Reads |path| into |bytes|; false after saying why.
bool ReadInput(const std::string& path, std::string& bytes) {
  std::string why;
  if (ReadFileContents(path, bytes, &why) == FileReadResult::Read) return true;
  std::fprintf(stderr, "tarvo try: cannot read '%s': %s\n", path.c_str(), why.c_str());
  return false;
}

void PrintList(const char* title, const std::vector<std::string>& items) {
  std::printf("%s: %zu\n", title, items.size());
  for (std::size_t i = 0; i < items.size(); ++i) std::printf("%4zu  %s\n", i + 1, Readable(items[i]).c_str());
}

int Try(const TryOptions& options) {
  std::string page, page_template;
  std::string headline_template = options.headline_template;
  std::string news_template = options.news_template;
  if (!ReadInput(options.page_file, page) || !ReadInput(options.template_file, page_template)) return 2;
  if (!options.headline_template_file.empty() && !ReadInput(options.headline_template_file, headline_template)) return 2;
  if (!options.news_template_file.empty() && !ReadInput(options.news_template_file, news_template)) return 2;

  const FieldList fields = MatchFields(page, page_template);
  const std::vector<std::string> headlines = BuildHeadlines(headline_template, fields);
  const std::string news = BuildNews(news_template, fields);

  if (options.json) {
    JsonWriter json;
    json.BeginObject().Key("fields").BeginArray();
    for (const std::string& field : fields) json.String(field);
    json.EndArray().Key("headlines").BeginArray();
    for (const std::string& headline : headlines) json.String(headline);
    json.EndArray().Key("news").String(news).EndObject();
    std::fwrite(json.text().data(), 1, json.text().size(), stdout);
    std::fputc('\n', stdout);
  } else {
    PrintList("fields", fields);
    PrintList("headlines", headlines);
    std::printf("news: %s\n", Readable(news).c_str());
  }
  return 0;
}

}  // namespace

CommandRun AddTryCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "try", "test page and headline templates on a saved page", kUsage);
  auto options = std::make_shared<TryOptions>();
  command->add_option("--page", options->page_file)->required();
  command->add_option("--template", options->template_file)->required();
  CLI::Option* headline = command->add_option("--headline-template", options->headline_template);
  command->add_option("--headline-template-file", options->headline_template_file)->excludes(headline);
  CLI::Option* news = command->add_option("--news-template", options->news_template);
  command->add_option("--news-template-file", options->news_template_file)->excludes(news);
  command->add_flag("--json", options->json);
  return [=] { return Try(*options); };
}
