/*
 * Turns the record of a template walk into a report for people or into JSON. The text report
 * prints the charset, a table with one row per piece, the details of a mismatch if there is one,
 * and a closing sentence of advice. The JSON carries the same facts with raw numbers and shares
 * Advice, so the two agree on what to change. Nothing is searched for here: places, lengths and
 * hints come ready in the explanation, and the page and template passed along must be those it was
 * made from, since offsets index into them.
 */
#include "cli/try_explain.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "cli/readable_text.h"
#include "engine/page_text.h"

namespace {

// printf into a string, for the account the command prints and the window shows.
void Append(std::string& out, const char* format, ...) {
  // The text is formatted twice, first to measure and then to write. The first vsnprintf uses up
  // args, so the second needs its own copy, taken before that call.
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // An empty result or a format error appends nothing.
  if (size > 0) {
    const std::size_t at = out.size();
    // The extra byte is room for the terminator vsnprintf writes, and the second resize takes it
    // off again. Appending "42" to 10 characters grows the string to 13, then cuts it to 12.
    out.resize(at + static_cast<std::size_t>(size) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(size) + 1, format, again);
    out.resize(at + static_cast<std::size_t>(size));
  }
  va_end(again);
}

// The two limits below count bytes of the source text, while the column width counts characters
// shown. Quotes and escapes can make a piece wider than its bytes.
constexpr std::size_t kPieceBytes = 32;    // shown of a piece in the table
constexpr std::size_t kSpanBytes = 40;     // shown of a capture
// Limits the padding, not the text: a piece shown wider than this pushes its own row to the right
// instead of widening every row.
constexpr std::size_t kPieceColumn = 40;   // widest piece column, in characters
constexpr const char* kEllipsis = "\xe2\x80\xa6";

// Characters a terminal shows for |text|: UTF-8 continuation bytes take no room.
std::size_t ShownWidth(std::string_view text) {
  // A continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80. "é" is C3 A9 and
  // counts as one. A character that fills two terminal cells also counts as one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// |bytes| quoted and escaped; past |limit| bytes cut at a character boundary, with "…".
std::string Cut(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return Readable(bytes, true);
  std::size_t keep = limit;
  // bytes[keep] is the first byte left out, and it exists because the text is longer than limit.
  // If it continues a character, the cut moves back to that character's start: with limit 32 and a
  // two-byte letter at 31 and 32, keep becomes 31 and the letter goes whole. Three steps are
  // enough for UTF-8's longest form and keep other bytes from being eaten away.
  for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80; ++back) --keep;
  std::string shown = Readable(bytes.substr(0, keep), true);
  // Readable ends the quoted text with its closing quote, so the ellipsis goes in one place before
  // the end, inside the quotes.
  shown.insert(shown.size() - 1, kEllipsis);
  return shown;
}

// Padding is done here because a printf width counts bytes and would leave columns with non-ASCII
// text too narrow. Text already wide enough comes back unchanged.
std::string Padded(std::string text, std::size_t width) {
  const std::size_t shown = ShownWidth(text);
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

std::string Place(const PagePlace& place) {
  return std::to_string(place.Line) + ":" + std::to_string(place.Column) + " (offset " + std::to_string(place.Offset) +
         ")";
}

std::string LongPlace(const PagePlace& place) {
  return "line " + std::to_string(place.Line) + ", column " + std::to_string(place.Column) + " (offset " +
         std::to_string(place.Offset) + ")";
}

// The directive is what follows the piece in the template. What happened to the bytes before the
// piece is told by Captures and shown by SpanText.
const char* DirectiveText(PieceDirective directive) {
  switch (directive) {
    case PieceDirective::Capture: return "%i";
    case PieceDirective::Skip: return "%s";
    case PieceDirective::End: return "end";
  }
  return "end";
}

std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// Describes the stretch of page before the piece. A captured stretch of 100 bytes shows as its
// field number, its first 40 bytes and "(100 bytes)"; one that was not captured shows only its
// length, or "-" when the walk never got that far.
std::string SpanText(const PieceStep& step, std::string_view page) {
  const std::string_view span = SpanOf(step, page);
  if (!step.Captures) return step.Outcome == PieceOutcome::NotSearched ? "-" : "skipped " + Bytes(span.size());
  std::string text = "field " + std::to_string(step.Field) + " ";
  if (span.empty()) return text + "empty";
  text += Cut(span, kSpanBytes);
  if (span.size() > kSpanBytes) text += " (" + Bytes(span.size()) + ")";
  return text;
}

std::string FoundText(const PieceStep& step) {
  switch (step.Outcome) {
    case PieceOutcome::Found: return Place(step.FoundAt);
    case PieceOutcome::RestOfPage: return "rest of page";
    case PieceOutcome::NotFound: return "NOT FOUND";
    case PieceOutcome::NotSearched: return "not searched";
  }
  return "";
}

const char* LineEndsName(LineEnds form) {
  switch (form) {
    case LineEnds::Lf: return "LF";
    case LineEnds::CrLf: return "CR LF";
    case LineEnds::Cr: return "CR";
  }
  return "LF";
}

// The offset must not be past the end of the text, or substr throws; exactly at the end it gives
// an empty quoted string.
std::string ByteAt(std::string_view text, std::size_t offset) { return Readable(text.substr(offset, 1), true); }

// The template's own line a piece starts on, so that it can be found in the file.
std::size_t TemplateLine(std::string_view page_template, std::size_t offset) {
  offset = std::min(offset, page_template.size());
  return 1 + static_cast<std::size_t>(std::count(page_template.begin(), page_template.begin() + offset, '\n'));
}

// One sentence on what to change.
std::string Advice(const TemplateExplanation& explanation) {
  // The order of the tests is the order of preference: the first hint that holds gives the advice,
  // from the smallest repair to the most general. The report may list several hints, but this
  // names one.
  if (const auto& mismatch = explanation.Mismatch) {
    const std::string piece = "piece " + std::to_string(mismatch->Step + 1);
    if (mismatch->FoundWithLineEnds) {
      return std::string("Write the line breaks of ") + piece + " as " + LineEndsName(mismatch->PageLineEnds) +
             ", as the page has them.";
    }
    if (mismatch->FoundIgnoringCase) {
      return "Write " + piece + " in the page's own letter case, as at " + LongPlace(*mismatch->FoundIgnoringCase) +
             ".";
    }
    if (mismatch->FoundIgnoringWhiteSpace) {
      return "Copy the white space of " + piece + " byte for byte from the page at " +
             LongPlace(*mismatch->FoundIgnoringWhiteSpace) + ".";
    }
    // The search began at the very end of the page, so nothing was left to compare. This stands
    // before the prefix tests, which would otherwise advise copying text that is not there.
    if (mismatch->SearchStart.Offset == explanation.PageSize) {
      return "The page ends before " + piece + ": drop the copies of the pattern the page has no stories for.";
    }
    if (mismatch->PrefixLength == 0) {
      return "Not one byte of " + piece + " stands in the page after the previous piece: copy the piece from the page.";
    }
    // A prefix length of 5 means that bytes 0 to 4 of the piece were found and byte 5 was not;
    // ending the piece before offset 5 keeps just the part the page has.
    return "Copy " + piece + " from the page at " + LongPlace(mismatch->PrefixAt) + ", where its first " +
           Bytes(mismatch->PrefixLength) + " stand, or end it before its offset " +
           std::to_string(mismatch->PrefixLength) + ".";
  }
  // From here on there was no mismatch. Without a piece to look for again, further stories cannot
  // be counted, so this comes before MoreOccurrences is read.
  if (!explanation.RepeatStep) {
    return "The template has no literal text, so it cannot tell stories apart: copy pieces of the page around what "
           "you want.";
  }
  const std::string piece = "piece " + std::to_string(*explanation.RepeatStep + 1);
  if (explanation.MoreOccurrences == 0) {
    return "Every piece was found and " + piece + " does not stand again after them: the template fits the page.";
  }
  // One occurrence reads "1 more story" and "once more", three read "3 more stories" and "3 more
  // times".
  const std::size_t more = explanation.MoreOccurrences;
  return "The page has " + std::to_string(more) + (more == 1 ? " more story" : " more stories") + " (" + piece +
         " stands " + (more == 1 ? std::string("once more") : std::to_string(more) + " more times") + " after offset " +
         std::to_string(explanation.RepeatFrom) + "): repeat the pattern to catch them.";
}

// Adds a member, so an object must be open in the writer; it is open again when this returns.
void JsonPlace(JsonWriter& json, const char* key, const PagePlace& place) {
  json.Key(key).BeginObject();
  json.Key("offset").Number(static_cast<long long>(place.Offset));
  json.Key("line").Number(static_cast<long long>(place.Line));
  json.Key("column").Number(static_cast<long long>(place.Column));
  json.EndObject();
}

const char* OutcomeName(PieceOutcome outcome) {
  switch (outcome) {
    case PieceOutcome::Found: return "found";
    case PieceOutcome::RestOfPage: return "rest of page";
    case PieceOutcome::NotFound: return "not found";
    case PieceOutcome::NotSearched: return "not searched";
  }
  return "";
}

const char* DirectiveName(PieceDirective directive) {
  switch (directive) {
    case PieceDirective::Capture: return "capture";
    case PieceDirective::Skip: return "skip";
    case PieceDirective::End: return "end";
  }
  return "end";
}

// These words are the JSON's "source" values. "utf-8" here says that the bytes were valid UTF-8,
// not which charset was chosen; that is the separate "name".
const char* CharsetSourceKey(CharsetSource source) {
  switch (source) {
    case CharsetSource::ByteOrderMark: return "bom";
    case CharsetSource::Override: return "override";
    case CharsetSource::Header: return "header";
    case CharsetSource::Meta: return "meta";
    case CharsetSource::ValidUtf8: return "utf-8";
    case CharsetSource::Default: return "fallback";
  }
  return "fallback";
}

}  // namespace

CharsetAccount CharsetAccountOf(const PageText& page, const char* override_why) {
  CharsetAccount charset;
  // A page without an encoding entry is accounted for as utf-8, so the name is never empty for
  // lack of one.
  charset.Name = page.Charset.encoding != nullptr ? std::string(page.Charset.encoding->name) : "utf-8";
  charset.Source = CharsetSourceKey(page.Charset.source);
  charset.Why = page.Charset.source == CharsetSource::Override ? override_why : DescribeCharsetSource(page.Charset.source);
  charset.Converted = page.Converted;
  return charset;
}

std::string ExplanationText(const TemplateExplanation& explanation, const CharsetAccount& charset,
                            std::string_view page, std::string_view page_template) {
  std::string out;
  // Whether the page was converted is asked first: a utf-8 page walked with legacy templates gets
  // the note about the templates, not "nothing to convert".
  const char* conversion = !charset.Converted     ? kLegacyTemplatesNote
                           : charset.Name == "utf-8" ? "nothing to convert"
                                                     : "converted to UTF-8, and the offsets below count its bytes";
  Append(out, "charset: %s, %s; %s\n", charset.Name.c_str(), charset.Why.c_str(), conversion);
  std::vector<std::string> pieces;
  std::vector<std::string> found;
  // The starting widths are the lengths of the headings "piece" and "found at", so the columns
  // never get narrower than their titles.
  std::size_t piece_width = 5, found_width = 8;
  // A first pass builds the cells and finds the widest, because the heading row already needs the
  // final widths. The rows below use the same index into pieces, found and Steps.
  for (const PieceStep& step : explanation.Steps) {
    pieces.push_back(Cut(step.Piece, kPieceBytes));
    found.push_back(FoundText(step));
    piece_width = std::max(piece_width, std::min(ShownWidth(pieces.back()), kPieceColumn));
    found_width = std::max(found_width, ShownWidth(found.back()));
  }
  Append(out, "explain: %zu %s, %zu %s, a page of %s\n", explanation.Steps.size(),
               explanation.Steps.size() == 1 ? "piece" : "pieces", explanation.FieldCount,
               explanation.FieldCount == 1 ? "field" : "fields", Bytes(page.size()).c_str());
  Append(out, "%4s  %s  %-4s  %s  %s\n", "#", Padded("piece", piece_width).c_str(), "then",
               Padded("found at", found_width).c_str(), "before it");
  for (std::size_t i = 0; i < explanation.Steps.size(); ++i) {
    const PieceStep& step = explanation.Steps[i];
    Append(out, "%4zu  %s  %-4s  %s  %s\n", i + 1, Padded(pieces[i], piece_width).c_str(),
                 DirectiveText(step.Directive), Padded(found[i], found_width).c_str(), SpanText(step, page).c_str());
  }

  if (const auto& mismatch = explanation.Mismatch) {
    const PieceStep& step = explanation.Steps[mismatch->Step];
    Append(out, "piece %zu (template line %zu) is not in the page from %s\n", mismatch->Step + 1,
                 TemplateLine(page_template, step.TemplateOffset), LongPlace(mismatch->SearchStart).c_str());
    if (mismatch->PrefixLength > 0) {
      Append(out, "  its first %s stand first at %s: %s\n", Bytes(mismatch->PrefixLength).c_str(),
                   LongPlace(mismatch->PrefixAt).c_str(),
                   Cut(std::string_view(step.Piece).substr(0, mismatch->PrefixLength), kSpanBytes).c_str());
    }
    // When the page ran out before the piece did, there is no byte to show at DiffersAt, and the
    // line reads "the page ends at" that place instead.
    const bool page_ended = mismatch->DiffersAt.Offset >= page.size();
    const std::string page_byte = page_ended ? "ends" : ByteAt(page, mismatch->DiffersAt.Offset);
    // PrefixLength doubles as the offset of the first byte that differs. For the piece "<h2>" with
    // a prefix of 2, "<h" was matched and the byte shown is "2", at offset 2.
    Append(out, "  first difference: the piece has %s at its offset %zu, the page %s at %s\n",
                 ByteAt(step.Piece, mismatch->PrefixLength).c_str(), mismatch->PrefixLength, page_byte.c_str(),
                 LongPlace(mismatch->DiffersAt).c_str());
    // The three hints are independent, so each one that holds is printed.
    if (mismatch->FoundWithLineEnds) {
      Append(out, "  with %s line ends, as the page has them, it is found at %s\n",
                   LineEndsName(mismatch->PageLineEnds), LongPlace(*mismatch->FoundWithLineEnds).c_str());
    }
    if (mismatch->FoundIgnoringCase) {
      Append(out, "  ignoring case it is found at %s\n", LongPlace(*mismatch->FoundIgnoringCase).c_str());
    }
    if (mismatch->FoundIgnoringWhiteSpace) {
      Append(out, "  ignoring white space it is found at %s\n",
                   LongPlace(*mismatch->FoundIgnoringWhiteSpace).c_str());
    }
  }
  Append(out, "%s\n", Advice(explanation).c_str());
  return out;
}

void PrintExplanation(std::FILE* out, const TemplateExplanation& explanation, const CharsetAccount& charset,
                      std::string_view page, std::string_view page_template) {
  const std::string text = ExplanationText(explanation, charset, page, page_template);
  std::fwrite(text.data(), 1, text.size(), out);
}

// Writes one whole object as a value; within an object the caller must have written its key first.
void AppendExplanationJson(JsonWriter& json, const TemplateExplanation& explanation, const CharsetAccount& charset) {
  json.BeginObject();
  json.Key("charset").BeginObject();
  json.Key("name").String(charset.Name);
  json.Key("source").String(charset.Source);
  json.Key("converted").Bool(charset.Converted);
  json.EndObject();
  json.Key("page_size").Number(static_cast<long long>(explanation.PageSize));
  json.Key("steps").BeginArray();
  for (const PieceStep& step : explanation.Steps) {
    json.BeginObject();
    json.Key("piece").String(step.Piece);
    json.Key("template_offset").Number(static_cast<long long>(step.TemplateOffset));
    json.Key("directive").String(DirectiveName(step.Directive));
    // "before" tells what became of the bytes ahead of the piece, "directive" what comes after it.
    // The field number is written only for a capture.
    json.Key("before").String(step.Captures ? "capture" : "skip");
    if (step.Captures) json.Key("field").Number(static_cast<long long>(step.Field));
    json.Key("outcome").String(OutcomeName(step.Outcome));
    JsonPlace(json, "search_start", step.SearchStart);
    // Only these two outcomes have a place to give; for the others "found_at" is left out, so a
    // reader must look at "outcome" first.
    if (step.Outcome == PieceOutcome::Found || step.Outcome == PieceOutcome::RestOfPage) {
      JsonPlace(json, "found_at", step.FoundAt);
    }
    json.Key("span").BeginObject();
    json.Key("begin").Number(static_cast<long long>(step.SpanBegin));
    json.Key("end").Number(static_cast<long long>(step.SpanEnd));
    json.EndObject();
    json.EndObject();
  }
  json.EndArray();

  if (const auto& mismatch = explanation.Mismatch) {
    json.Key("mismatch").BeginObject();
    // Steps are counted from 0 here, to index the "steps" array, while the text report and the
    // advice count pieces from 1: step 2 is "piece 3".
    json.Key("step").Number(static_cast<long long>(mismatch->Step));
    JsonPlace(json, "search_start", mismatch->SearchStart);
    json.Key("prefix_length").Number(static_cast<long long>(mismatch->PrefixLength));
    JsonPlace(json, "prefix_at", mismatch->PrefixAt);
    json.Key("piece_differs_at").Number(static_cast<long long>(mismatch->PrefixLength));
    JsonPlace(json, "page_differs_at", mismatch->DiffersAt);
    // "hints" is written even when it stays empty, so a missing hint shows as a missing member
    // inside it.
    json.Key("hints").BeginObject();
    if (mismatch->FoundWithLineEnds) {
      json.Key("line_ends").BeginObject();
      json.Key("page_form").String(LineEndsName(mismatch->PageLineEnds));
      JsonPlace(json, "found_at", *mismatch->FoundWithLineEnds);
      json.EndObject();
    }
    if (mismatch->FoundIgnoringCase) JsonPlace(json, "case", *mismatch->FoundIgnoringCase);
    if (mismatch->FoundIgnoringWhiteSpace) JsonPlace(json, "white_space", *mismatch->FoundIgnoringWhiteSpace);
    json.EndObject();
    json.EndObject();
  } else {
    // The repeat members appear only when there was no mismatch, and "repeat_step" only if the
    // template has a piece to look for again.
    if (explanation.RepeatStep) json.Key("repeat_step").Number(static_cast<long long>(*explanation.RepeatStep));
    json.Key("repeat_from").Number(static_cast<long long>(explanation.RepeatFrom));
    json.Key("more_occurrences").Number(static_cast<long long>(explanation.MoreOccurrences));
  }
  json.Key("advice").String(Advice(explanation));
  json.EndObject();
}
