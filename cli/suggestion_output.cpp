/*
 * Writes a finished suggestion as lines on stdout or as members of a JSON object that the caller
 * opens and closes, and accounts on stderr for an example that fits no template or is not in the
 * page.
 */
#include "cli/suggestion_output.h"

#include <cstdio>

#include "cli/readable_text.h"
#include "templates/suggestion_text.h"

void PrintSuggestion(const TemplateSuggestion& s) {
  const std::string text = SuggestionText(s);
  // The text is split here so that Readable gets one line at a time without its break. For "a\nb",
  // at goes 0, 2, 3; a final newline adds no blank line, and an empty text prints nothing.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // On the last line end may be npos; npos - at still exceeds what is left, and substr stops at
    // the end.
    std::printf("%s\n", Readable(std::string_view(text).substr(at, end - at)).c_str());
    at = end == std::string::npos ? text.size() : end + 1;
  }
}

void AppendSuggestionJson(JsonWriter& json, const TemplateSuggestion& s, const SuggestPage& page) {
  json.Key("template").String(s.PageTemplate)
      .Key("headline_template").String(s.HeadlineTemplate)
      .Key("news_template").String(s.NewsTemplate)
      .Key("stories").Number(static_cast<long long>(s.Stories))
      .Key("copies").Number(static_cast<long long>(s.Copies))
      .Key("links").Bool(s.Links)
      .Key("from_script").Bool(s.FromScript)
      .Key("headlines").BeginArray();
  for (const std::string& text : s.Texts) json.String(text);
  json.EndArray().Key("addresses").BeginArray();
  for (const std::string& address : s.Addresses) json.String(address);
  json.EndArray().Key("left_out").BeginArray();
  for (const LeftOutBlock& block : s.LeftOut) {
    json.BeginObject()
        .Key("count").Number(static_cast<long long>(block.Count))
        .Key("what").String(block.What)
        .Key("reason").String(block.Reason)
        .EndObject();
  }
  json.EndArray()
      .Key("charset").BeginObject()
      .Key("name").String(page.Charset)
      .Key("source").String(DescribeCharsetSource(page.Source))
      .EndObject();
}

void PrintMissingExample(const std::string& command, const TemplateSuggestion& s,
                         const std::vector<std::string>& examples) {
  // Missing.Example counts from 1; 0 or a number past the list falls back to the first example, so
  // the list must not be empty.
  const std::size_t which = s.Missing.Example >= 1 && s.Missing.Example <= examples.size() ? s.Missing.Example - 1 : 0;
  if (s.Missing.InPage) {
    std::fprintf(stderr, "tarvo %s: no template fits %s: %s\n", command.c_str(),
                 Readable(examples[which], true).c_str(), s.Missing.Reason.c_str());
    return;
  }
  std::fprintf(stderr, "tarvo %s: example %s is not in the page: %s\n", command.c_str(),
               Readable(examples[which], true).c_str(), s.Missing.Reason.c_str());
  if (!s.Missing.Nearest.empty()) {
    std::fprintf(stderr, "tarvo %s: the nearest text that is: %s\n", command.c_str(),
                 Readable(s.Missing.Nearest, true).c_str());
  }
}
