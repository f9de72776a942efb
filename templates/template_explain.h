#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A place in the page: its byte offset and the line and column it falls on, both from 1
// and the column in bytes. LF ends a line, so CR LF counts as one line end.
struct PagePlace {
  std::size_t Offset = 0;
  std::size_t Line = 1;
  std::size_t Column = 1;
};

enum class PieceDirective { Capture, Skip, End };

enum class PieceOutcome {
  Found,
  RestOfPage,   // the empty last piece of a template ending in a directive
  NotFound,     // the first piece missing from the page: its span runs to the page's end
  NotSearched,  // a piece after that one: the walk is past the page's end
};

// One step of the walk: a literal piece, the directive after it, and the page span that
// the piece closes.
struct PieceStep {
  std::string Piece;
  std::size_t TemplateOffset = 0;
  PieceDirective Directive = PieceDirective::End;  // the directive that follows the piece
  bool Captures = false;                           // the span before the piece is a field
  std::size_t Field = 0;                           // that field's number from 1; 0 when skipped
  PieceOutcome Outcome = PieceOutcome::Found;
  PagePlace SearchStart;  // clamped to the page's end once the walk has passed it
  PagePlace FoundAt;      // Found and RestOfPage only
  std::size_t SpanBegin = 0;
  std::size_t SpanEnd = 0;
};

enum class LineEnds { Lf, CrLf, Cr };

// Why the first missing piece is missing, as far as it can be told cheaply.
struct PieceMismatch {
  std::size_t Step = 0;  // index into TemplateExplanation::Steps
  PagePlace SearchStart;
  // The longest beginning of the piece that stands in the page from SearchStart, and its
  // first occurrence there (SearchStart itself when not even one byte does).
  std::size_t PrefixLength = 0;
  PagePlace PrefixAt;
  // The first byte that differs: the piece's byte PrefixLength against the page's byte
  // at DiffersAt (the page's end when the page ends first).
  PagePlace DiffersAt;

  // Where the piece would be found with its line breaks written in the page's form.
  std::optional<PagePlace> FoundWithLineEnds;
  LineEnds PageLineEnds = LineEnds::Lf;
  std::optional<PagePlace> FoundIgnoringCase;        // A-Z folded to a-z on both sides
  std::optional<PagePlace> FoundIgnoringWhiteSpace;  // blanks, tabs and line ends left out of both
};

// What one walk of the page template did, step by step; agrees exactly with MatchFields:
// the spans of the capturing steps, in order, are its fields.
struct TemplateExplanation {
  std::vector<PieceStep> Steps;
  std::size_t FieldCount = 0;
  std::size_t PageSize = 0;
  std::optional<PieceMismatch> Mismatch;

  // When no piece was missing: the template's first non-empty piece (an index into Steps;
  // none when the template has no literal text), and how often it stands, without
  // overlapping, in the page from RepeatFrom on: the end of the last piece found, where a
  // longer template would go on.
  std::optional<std::size_t> RepeatStep;
  std::size_t RepeatFrom = 0;
  std::size_t MoreOccurrences = 0;
};

TemplateExplanation ExplainTemplate(std::string_view page, std::string_view page_template);

// The page bytes a step's span covers.
inline std::string_view SpanOf(const PieceStep& step, std::string_view page) {
  return page.substr(step.SpanBegin, step.SpanEnd - step.SpanBegin);
}
