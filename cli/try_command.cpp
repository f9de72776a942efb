#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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
  std::string page;
  std::string page_template;
  std::string headline_template;
  std::string news_template;
  bool json = false;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tarvo try: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

void PrintList(const char* title, const std::vector<std::string>& items) {
  std::printf("%s: %zu\n", title, items.size());
  for (std::size_t i = 0; i < items.size(); ++i) std::printf("%4zu  %s\n", i + 1, Readable(items[i]).c_str());
}

}  // namespace

int TryCommand(const CommandArgs& args) {
  TryOptions options;
  bool have_page = false;
  bool have_template = false;
  bool have_headline = false;
  bool have_news = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--json") {
      options.json = true;
      continue;
    }
    const bool takes_value = arg == "--page" || arg == "--template" || arg == "--headline-template" ||
                             arg == "--headline-template-file" || arg == "--news-template" ||
                             arg == "--news-template-file";
    if (!takes_value) return UsageError("unknown option '" + arg + "'");
    if (i + 1 >= args.size()) return UsageError("'" + arg + "' needs a value");
    const std::string& value = args[++i];

    const bool is_file = arg != "--headline-template" && arg != "--news-template";
    std::string bytes = value;
    std::string why;
    if (is_file && ReadFileContents(value, bytes, &why) != FileReadResult::Read) {
      std::fprintf(stderr, "tarvo try: cannot read '%s': %s\n", value.c_str(), why.c_str());
      return 2;
    }
    bool* seen = nullptr;
    std::string* target = nullptr;
    if (arg == "--page") {
      seen = &have_page, target = &options.page;
    } else if (arg == "--template") {
      seen = &have_template, target = &options.page_template;
    } else if (arg.starts_with("--headline-template")) {
      seen = &have_headline, target = &options.headline_template;
    } else {
      seen = &have_news, target = &options.news_template;
    }
    if (*seen) return UsageError("'" + arg + "' given twice, or together with its other form");
    *seen = true;
    *target = std::move(bytes);
  }
  if (!have_page) return UsageError("--page is required");
  if (!have_template) return UsageError("--template is required");

  const FieldList fields = MatchFields(options.page, options.page_template);
  const std::vector<std::string> headlines = BuildHeadlines(options.headline_template, fields);
  const std::string news = BuildNews(options.news_template, fields);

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
