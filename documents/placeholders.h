#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

class Site;
struct Headline;

// The placeholders of a document template section. The four of old ("%t", "%u", "%l",
// "%h") insert their values as they are; the braced ones ("%{title}", "%{title:xml}")
// name a value and, after a colon, a form that escapes it. A braced placeholder whose
// name or form is unknown stays as written, and so does any other percent pair.
enum class PlaceholderValue : unsigned char {
  Literal,
  SiteName,     // %t, %{site}
  LastChecked,  // %u, %{checked}
  LinkUrl,      // %l, %{link}
  Text,         // %h, %{headline}
  Title,        // %{title}: what a browser shows of the headline
  StoryUrl,     // %{url}: the headline's first link, made absolute
  Id,           // %{id}: stable across checks, for a feed's guid
  Seen,         // %{seen}: when the headline was first seen
  IsNew,        // %{new}: "1" for a headline not yet read
  Now,          // %{now}: when the document is written
};

enum class PlaceholderForm : unsigned char { Raw, Html, Xml, Url, Rfc822, Iso8601, Json };

struct SectionPiece {
  PlaceholderValue value;
  PlaceholderForm form;
  std::string_view literal;  // PlaceholderValue::Literal only
};

// A section cut once into literal runs and placeholders, so that a section copied for
// every headline of every site is not scanned again each time.
using CompiledSection = std::vector<SectionPiece>;
CompiledSection CompileSection(std::string_view section);

// What a copy of a section is filled from. A null |site| or |headline| means the section
// has no such values: their placeholders produce nothing (or, for the dates, fall back).
struct PlaceholderContext {
  const Site* site = nullptr;
  const Headline* headline = nullptr;
  std::time_t now = 0;
};

void AppendSection(std::string& out, const CompiledSection& pieces, const PlaceholderContext& context);
// The number of bytes AppendSection would append.
std::size_t SectionSize(const CompiledSection& pieces, const PlaceholderContext& context);

// The headline's first link (the href of its first <a>), made absolute against the address
// the site's page was read from; the site's Link URL when it has none, or when the link is
// neither http nor https.
std::string StoryUrl(const Site& site, const Headline& headline);
// Sixteen hex digits that stay the same for the same headline text of the same Data URL.
std::string HeadlineId(const Site& site, const Headline& headline);
