/*
 * Holds the field tables for sites, output files and document templates, and the check for charset
 * names. A row ties a settings key to a command-line option, its kind of input, its help and an
 * accessor that returns a reference to the member, so generic code can read and write a field
 * without knowing it. Callers walk the tables as spans, and row order is the order in which fields
 * are listed and offered.
 */
#include "cli/item_fields.h"

#include "cli/readable_text.h"
#include "fetch/charset.h"

namespace {

// Makes a separate plain function for each section at compile time, so a table row can hold its
// address as the text accessor.
template <DocumentTemplate::Section S>
std::string& Section(DocumentTemplate& t) {
  return t.section(S);
}

// Rows with a null option, such as last_checked and news, are shown by list but cannot be set by
// add or set. The accessors capture nothing, which is what lets the lambdas become plain function
// pointers.
constexpr ItemField<Site> kSiteFields[] = {
    {"name", "--name", FieldInput::Text, "the site's name", [](Site& s) -> std::string& { return s.Name; }, nullptr},
    {"data_url", "--data-url", FieldInput::Text, "the address of the page to download",
     [](Site& s) -> std::string& { return s.DataUrl; }, nullptr},
    {"link_url", "--link-url", FieldInput::Text, "the address the documents link the site to (%l)",
     [](Site& s) -> std::string& { return s.LinkUrl; }, nullptr},
    {"template", "--template", FieldInput::File, "the page template, read from FILE ('-': standard input)",
     [](Site& s) -> std::string& { return s.Template; }, nullptr},
    {"last_checked", nullptr, FieldInput::None, nullptr, [](Site& s) -> std::string& { return s.LastChecked; },
     nullptr},
    {"headline_template", "--headline-template", FieldInput::TextOrFile,
     "builds one headline per group of fields: %1% raw, %n1% reduced, %u1% an address",
     [](Site& s) -> std::string& { return s.HeadlineTemplate; }, nullptr},
    {"news", nullptr, FieldInput::None, nullptr, [](Site& s) -> std::string& { return s.News; }, nullptr},
    {"internal_news_template", "--news-template", FieldInput::TextOrFile,
     "builds the News line from absolute field numbers",
     [](Site& s) -> std::string& { return s.InternalNewsTemplate; }, nullptr},
    {"page_address", nullptr, FieldInput::None, nullptr, [](Site& s) -> std::string& { return s.PageAddress; },
     nullptr},
    {"charset", "--charset", FieldInput::Text,
     "reads the page in this charset whatever it declares (windows-1251, shift_jis, ...); '' as declared",
     [](Site& s) -> std::string& { return s.Charset; }, nullptr, AcceptCharsetName},
    {"example_texts", nullptr, FieldInput::None, nullptr, [](Site& s) -> std::string& { return s.ExampleTexts; },
     nullptr},
};

// The style row fills the number accessor and leaves the text one null: the user gives a
// template's name, and the position found for it is stored.
constexpr ItemField<OutputFile> kOutputFileFields[] = {
    {"name", "--name", FieldInput::Text, "the output file's name",
     [](OutputFile& f) -> std::string& { return f.Name; }, nullptr},
    {"file", "--file", FieldInput::Text, "the document's path; a relative one is taken from the settings folder",
     [](OutputFile& f) -> std::string& { return f.File; }, nullptr},
    {"style_index", "--style", FieldInput::TemplateName, "the document template it is written from, by name",
     nullptr, [](OutputFile& f) -> std::int32_t& { return f.StyleIndex; }},
};

constexpr ItemField<DocumentTemplate> kTemplateFields[] = {
    {"name", "--name", FieldInput::Text, "the template's name",
     [](DocumentTemplate& t) -> std::string& { return t.Name; }, nullptr},
    {"heading", "--heading", FieldInput::TextOrFile, "written once at the start",
     Section<DocumentTemplate::Heading>, nullptr},
    {"site_heading", "--site-heading", FieldInput::TextOrFile, "written before each site's headlines",
     Section<DocumentTemplate::SiteHeading>, nullptr},
    {"new_headline", "--new-headline", FieldInput::TextOrFile, "written for each unread headline",
     Section<DocumentTemplate::NewHeadline>, nullptr},
    {"old_headline", "--old-headline", FieldInput::TextOrFile, "written for each read headline",
     Section<DocumentTemplate::OldHeadline>, nullptr},
    {"site_closing", "--site-closing", FieldInput::TextOrFile, "written after each site's headlines",
     Section<DocumentTemplate::SiteClosing>, nullptr},
    {"closing", "--closing", FieldInput::TextOrFile, "written once at the end",
     Section<DocumentTemplate::Closing>, nullptr},
};

}  // namespace

// Empty is accepted and leaves the choice to what the page declares. A known label is replaced by
// the encoding's own name, so different labels of one encoding are stored alike. On refusal the
// value stays as it was and why holds the message.
bool AcceptCharsetName(std::string& value, std::string& why) {
  if (value.empty()) return true;
  const Encoding* encoding = FindEncoding(value);
  if (encoding == nullptr) {
    why = Readable(value, true) + " is not the name of a charset (for example utf-8, windows-1252, windows-1251, "
          "iso-8859-2, koi8-r, shift_jis, euc-jp, gbk, big5, euc-kr, utf-16le: any label of the web's encoding "
          "standard)";
    return false;
  }
  value = std::string(encoding->name);
  return true;
}

// The spans view tables with static storage, so pointers to their rows, which the registered
// options keep, stay valid while the program runs.
std::span<const ItemField<Site>> SiteFields() { return kSiteFields; }
std::span<const ItemField<OutputFile>> OutputFileFields() { return kOutputFileFields; }
std::span<const ItemField<DocumentTemplate>> TemplateFields() { return kTemplateFields; }
