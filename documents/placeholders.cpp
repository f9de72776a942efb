/*
 * Fills the percent placeholders of template sections. CompileSection cuts a section once into
 * literal and value pieces; AppendSection and SectionSize then walk the pieces with a context of
 * site, headline and moment, so one compiled section serves many headlines. RawValue finds a
 * piece's text and AppendPiece applies its form, except for date forms, which take a time from
 * MomentOf. Literal pieces are views into the section text, which must stay alive and unchanged as
 * long as the pieces are used.
 */
#include "documents/placeholders.h"

#include <cstdint>
#include <cstring>

#include "base/case_fold.h"
#include "base/web_address.h"
#include "documents/value_forms.h"
#include "engine/headline.h"
#include "engine/site.h"
#include "templates/visible_text.h"

namespace {

// Literal doubles as the answer for a letter that names no value; CompileSection then leaves the
// pair as text.
PlaceholderValue LetterValue(char letter) {
  switch (letter) {
    case 't': return PlaceholderValue::SiteName;
    case 'u': return PlaceholderValue::LastChecked;
    case 'l': return PlaceholderValue::LinkUrl;
    case 'h': return PlaceholderValue::Text;
    default: return PlaceholderValue::Literal;
  }
}

// Names match by exact case, so %{Site} is not a placeholder and stays as text.
PlaceholderValue NamedValue(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    PlaceholderValue value;
  } kNames[] = {{"site", PlaceholderValue::SiteName}, {"link", PlaceholderValue::LinkUrl},
                {"checked", PlaceholderValue::LastChecked}, {"headline", PlaceholderValue::Text},
                {"title", PlaceholderValue::Title}, {"url", PlaceholderValue::StoryUrl},
                {"id", PlaceholderValue::Id}, {"seen", PlaceholderValue::Seen},
                {"new", PlaceholderValue::IsNew}, {"now", PlaceholderValue::Now}};
  for (const auto& entry : kNames) {
    if (entry.name == name) return entry.value;
  }
  return PlaceholderValue::Literal;
}

bool NamedForm(std::string_view name, PlaceholderForm& form) {
  static constexpr struct {
    std::string_view name;
    PlaceholderForm form;
  } kForms[] = {{"html", PlaceholderForm::Html},     {"xml", PlaceholderForm::Xml},
                {"url", PlaceholderForm::Url},       {"rfc822", PlaceholderForm::Rfc822},
                {"iso8601", PlaceholderForm::Iso8601}, {"json", PlaceholderForm::Json}};
  for (const auto& entry : kForms) {
    if (entry.name == name) {
      form = entry.form;
      return true;
    }
  }
  return false;
}

bool IsMoment(PlaceholderValue value) {
  return value == PlaceholderValue::LastChecked || value == PlaceholderValue::Seen || value == PlaceholderValue::Now;
}

// "%{name}" or "%{name:form}" starting at |percent|: the piece and its length, or no
// length when it is not a placeholder this program knows.
std::size_t ReadBraced(std::string_view section, std::size_t percent, SectionPiece& piece) {
  // For %{title:html} at position 0, close is 12, the inside is title:html with its colon at 5,
  // and the returned length is 13.
  const std::size_t close = section.find('}', percent + 2);
  if (close == std::string_view::npos) return 0;
  const std::string_view inside = section.substr(percent + 2, close - percent - 2);
  const std::size_t colon = inside.find(':');
  piece.value = NamedValue(inside.substr(0, colon));
  piece.form = PlaceholderForm::Raw;
  if (piece.value == PlaceholderValue::Literal) return 0;
  if (colon != std::string_view::npos) {
    if (!NamedForm(inside.substr(colon + 1), piece.form)) return 0;
    // A date form needs a time to write, so %{site:rfc822} is refused and stays as text.
    const bool date_form = piece.form == PlaceholderForm::Rfc822 || piece.form == PlaceholderForm::Iso8601;
    if (date_form && !IsMoment(piece.value)) return 0;
  }
  return close + 1 - percent;
}

// |hash| is the starting value or the result of an earlier call, so several strings can be chained
// into one hash; the product wraps at 64 bits.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The raw value of the href attribute of the first <a ...> tag of |html|, if any.
std::optional<std::string_view> FirstHref(std::string_view html) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (at + 2 > html.size() || (html[at + 1] != 'a' && html[at + 1] != 'A')) continue;
    // The letter must be the whole tag name, so an abbr tag is passed over.
    if (at + 2 < html.size() && !IsSpace(html[at + 2]) && html[at + 2] != '>') continue;
    const std::size_t end = html.find('>', at);
    const std::string_view tag =
        html.substr(at + 2, end == std::string_view::npos ? std::string_view::npos : end - at - 2);
    // Attributes: name, optional "=" and a quoted or bare value.
    std::size_t i = 0;
    // Each turn reads one attribute and leaves i after its value; for class=x href='u' the first
    // turn stops after x and the second returns u.
    while (i < tag.size()) {
      while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
      const std::size_t name_start = i;
      while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
      const std::string_view name = tag.substr(name_start, i - name_start);
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      std::string_view value;
      if (i < tag.size() && tag[i] == '=') {
        ++i;
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
          const char quote = tag[i++];
          const std::size_t value_end = tag.find(quote, i);
          value = tag.substr(i, value_end == std::string_view::npos ? std::string_view::npos : value_end - i);
          i = value_end == std::string_view::npos ? tag.size() : value_end + 1;
        } else {
          const std::size_t value_start = i;
          while (i < tag.size() && !IsSpace(tag[i])) ++i;
          value = tag.substr(value_start, i - value_start);
        }
      }
      // No name means a stray equals sign, whose value has just been skipped, or the end of the
      // tag; the step forward keeps the loop moving in the second case.
      if (name.empty()) {
        if (i == name_start) ++i;
        continue;
      }
      // An href without a value returns an empty view, which still counts as found; nullopt is
      // kept for a link with no href.
      if (CaseFoldCompare(name, "href") == 0) return value;
    }
    return std::nullopt;  // the first link has no address
  }
  return std::nullopt;
}

// An attribute's value as the browser reads it: character references decoded.
std::string DecodeAttribute(std::string_view raw) {
  std::string out;
  for (std::size_t at = 0; at < raw.size();) {
    if (raw[at] == '&') {
      if (const std::size_t taken = AppendCharacterReference(out, raw, at)) {
        at += taken;
        continue;
      }
    }
    out.push_back(raw[at++]);
  }
  return out;
}

std::time_t MomentOf(PlaceholderValue value, const PlaceholderContext& context) {
  // The time is tried in order: when the headline was seen, when the site was checked, then now.
  // %{seen:iso8601} of a headline with Seen 0 therefore gives the site's check time if that can be
  // parsed.
  if (value == PlaceholderValue::Seen && context.headline != nullptr && context.headline->Seen != 0) {
    return static_cast<std::time_t>(context.headline->Seen);
  }
  if (value != PlaceholderValue::Now && context.site != nullptr) {
    if (const std::optional<std::time_t> checked = ParseStamp(context.site->LastChecked)) return *checked;
  }
  return context.now;
}

// The value as text, before any form. |scratch| holds what is computed.
std::string_view RawValue(const SectionPiece& piece, const PlaceholderContext& context, std::string& scratch) {
  // The view returned may point into |scratch|, so it must be used before the next call that
  // shares the same string.
  const Site* site = context.site;
  const Headline* headline = context.headline;
  switch (piece.value) {
    case PlaceholderValue::Literal: return piece.literal;
    case PlaceholderValue::SiteName: return site != nullptr ? std::string_view(site->Name) : std::string_view();
    case PlaceholderValue::LastChecked:
      return site != nullptr ? std::string_view(site->LastChecked) : std::string_view();
    case PlaceholderValue::LinkUrl: return site != nullptr ? std::string_view(site->LinkUrl) : std::string_view();
    case PlaceholderValue::Text: return headline != nullptr ? std::string_view(headline->Text) : std::string_view();
    case PlaceholderValue::Title:
      if (headline == nullptr) return {};
      scratch = VisibleText(headline->Text);
      return scratch;
    case PlaceholderValue::StoryUrl:
      if (site == nullptr || headline == nullptr) return {};
      scratch = StoryUrl(*site, *headline);
      return scratch;
    case PlaceholderValue::Id:
      if (site == nullptr || headline == nullptr) return {};
      scratch = HeadlineId(*site, *headline);
      return scratch;
    case PlaceholderValue::Seen:
      if (headline == nullptr || headline->Seen == 0) return {};
      scratch.clear();
      AppendStampForm(scratch, static_cast<std::time_t>(headline->Seen));
      return scratch;
    case PlaceholderValue::IsNew: return headline != nullptr && !headline->IsRead ? "1" : "";
    case PlaceholderValue::Now:
      scratch.clear();
      AppendStampForm(scratch, context.now);
      return scratch;
  }
  return {};
}

void AppendPiece(std::string& out, const SectionPiece& piece, const PlaceholderContext& context,
                 std::string& scratch) {
  switch (piece.form) {
    case PlaceholderForm::Raw: out.append(RawValue(piece, context, scratch)); return;
    case PlaceholderForm::Html: AppendHtmlForm(out, RawValue(piece, context, scratch)); return;
    case PlaceholderForm::Xml: AppendXmlForm(out, RawValue(piece, context, scratch)); return;
    case PlaceholderForm::Url: AppendUrlForm(out, RawValue(piece, context, scratch)); return;
    case PlaceholderForm::Json: AppendJsonForm(out, RawValue(piece, context, scratch)); return;
    // Date forms bypass RawValue, so they write a date even where the raw value would be empty.
    case PlaceholderForm::Rfc822: AppendRfc822Form(out, MomentOf(piece.value, context)); return;
    case PlaceholderForm::Iso8601: AppendIso8601Form(out, MomentOf(piece.value, context)); return;
  }
}

bool IsPlain(const SectionPiece& piece) {
  // These values are stored strings whose length can be read at once; the others must be computed
  // or escaped to know their size.
  return piece.form == PlaceholderForm::Raw &&
         (piece.value == PlaceholderValue::Literal || piece.value == PlaceholderValue::SiteName ||
          piece.value == PlaceholderValue::LastChecked || piece.value == PlaceholderValue::LinkUrl ||
          piece.value == PlaceholderValue::Text);
}

}  // namespace

CompiledSection CompileSection(std::string_view section) {
  CompiledSection pieces;
  // Text from literal_start on is not yet in a piece. For a%tb%%t the pieces are a, the site name
  // and b%%t: the second percent of %% is used up, so the t after it is plain.
  std::size_t literal_start = 0;
  std::size_t at = 0;
  while (at < section.size()) {
    const void* found = std::memchr(section.data() + at, '%', section.size() - at);
    if (found == nullptr) break;
    const std::size_t percent = static_cast<std::size_t>(static_cast<const char*>(found) - section.data());
    if (percent + 1 >= section.size()) break;  // a last percent sign is an ordinary character
    SectionPiece piece{LetterValue(section[percent + 1]), PlaceholderForm::Raw, {}};
    std::size_t length = piece.value != PlaceholderValue::Literal ? 2 : 0;
    // A refused brace may leave |piece| half filled, but with length 0 it is dropped; the search
    // resumes after the brace, so a %t further in still counts.
    if (length == 0 && section[percent + 1] == '{') length = ReadBraced(section, percent, piece);
    if (length != 0) {
      if (percent > literal_start) {
        pieces.push_back(
            {PlaceholderValue::Literal, PlaceholderForm::Raw, section.substr(literal_start, percent - literal_start)});
      }
      pieces.push_back(piece);
      literal_start = percent + length;
      at = literal_start;
    } else {
      // Any other pair stays as it is, and its second character never starts a placeholder.
      at = percent + 2;
    }
  }
  if (literal_start < section.size()) {
    pieces.push_back({PlaceholderValue::Literal, PlaceholderForm::Raw, section.substr(literal_start)});
  }
  return pieces;
}

void AppendSection(std::string& out, const CompiledSection& pieces, const PlaceholderContext& context) {
  std::string scratch;
  for (const SectionPiece& piece : pieces) AppendPiece(out, piece, context, scratch);
}

std::size_t SectionSize(const CompiledSection& pieces, const PlaceholderContext& context) {
  std::size_t size = 0;
  std::string scratch;
  std::string rendered;
  for (const SectionPiece& piece : pieces) {
    if (IsPlain(piece)) {
      size += RawValue(piece, context, scratch).size();
    } else {
      // Rendered with the same AppendPiece that AppendSection uses, so the size agrees with what
      // is later appended.
      rendered.clear();
      AppendPiece(rendered, piece, context, scratch);
      size += rendered.size();
    }
  }
  return size;
}

// Relative addresses resolve against the page address, or the data address when that is empty. A
// headline without a usable link falls back to the site's link.
std::string StoryUrl(const Site& site, const Headline& headline) {
  if (const std::optional<std::string_view> href = FirstHref(headline.Text)) {
    const std::string& base = site.PageAddress.empty() ? site.DataUrl : site.PageAddress;
    std::string address = ResolveAddress(base, DecodeAttribute(*href));
    if (IsWebAddress(address)) return address;
  }
  return site.LinkUrl;
}

// The id rests on the data address and the headline text alone, so it survives a renamed site but
// not a change of the text.
std::string HeadlineId(const Site& site, const Headline& headline) {
  std::uint64_t hash = Fnv1a(0xCBF29CE484222325ull, site.DataUrl);
  // The length is given because the literal alone would make an empty view. The zero byte
  // separates the fields, so ab with c and a with bc feed different bytes.
  hash = Fnv1a(hash, std::string_view("\0", 1));
  hash = Fnv1a(hash, headline.Text);
  char buffer[17];
  static constexpr char kHex[] = "0123456789abcdef";
  // Fills from the last digit back, so leading zeros stay: a hash of 47 gives fourteen zeros and
  // then 2f.
  for (int i = 15; i >= 0; --i, hash >>= 4) buffer[i] = kHex[hash & 15];
  buffer[16] = '\0';
  return buffer;
}
