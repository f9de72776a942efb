#include "templates/template_explain.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/case_fold.h"
#include "templates/template_matching.h"

namespace {

constexpr char kEnd = '\0';  // the directive of the template's last piece

// The white-space hint walks the page once per candidate start; past this many steps it
// gives up rather than hold up the explanation of a huge page.
constexpr std::size_t kWhiteSpaceSearchBudget = std::size_t{1} << 24;

// Places for offsets asked mostly in rising order: each answer counts on from the last.
class LineCounter {
 public:
  explicit LineCounter(std::string_view page) : page_(page) {}

  PagePlace Place(std::size_t offset) {
    if (offset < at_) at_ = 0, line_ = 1, line_start_ = 0;
    for (std::size_t lf = page_.find('\n', at_); lf != std::string_view::npos && lf < offset;
         lf = page_.find('\n', lf + 1)) {
      ++line_;
      line_start_ = lf + 1;
    }
    at_ = offset;
    return PagePlace{offset, line_, offset - line_start_ + 1};
  }

 private:
  std::string_view page_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

PieceDirective DirectiveOf(char letter) {
  if (letter == 'i') return PieceDirective::Capture;
  if (letter == 's') return PieceDirective::Skip;
  return PieceDirective::End;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view LineEndText(LineEnds form) {
  switch (form) {
    case LineEnds::Lf: return "\n";
    case LineEnds::CrLf: return "\r\n";
    case LineEnds::Cr: return "\r";
  }
  return "\n";
}

// |piece| with every line break (CR LF, LF or a lone CR) written as |form|.
std::string WithLineEnds(std::string_view piece, LineEnds form) {
  std::string out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\r' || piece[i] == '\n') {
      if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
      out += LineEndText(form);
    } else {
      out += piece[i];
    }
  }
  return out;
}

std::optional<std::size_t> FindIgnoringCase(std::string_view page, std::string_view piece, std::size_t start) {
  const std::string folded_page = FoldAscii(page.substr(start));
  const std::string folded_piece = FoldAscii(piece);
  const std::size_t at = folded_page.find(folded_piece);
  if (at == std::string::npos) return std::nullopt;
  return start + at;
}

// The first place from |start| where the page holds the piece's other bytes in order
// with any white space between them.
std::optional<std::size_t> FindIgnoringWhiteSpace(std::string_view page, std::string_view piece, std::size_t start) {
  std::string bare;
  for (const char c : piece) {
    if (!IsWhiteSpace(c)) bare += c;
  }
  if (bare.empty()) return std::nullopt;
  std::size_t steps = 0;
  for (std::size_t at = page.find(bare[0], start); at != std::string_view::npos; at = page.find(bare[0], at + 1)) {
    std::size_t matched = 1;
    for (std::size_t j = at + 1; matched < bare.size(); ++j, ++matched) {
      while (j < page.size() && IsWhiteSpace(page[j])) ++j, ++steps;
      if (j == page.size() || page[j] != bare[matched]) break;
      ++steps;
    }
    if (matched == bare.size()) return at;
    if (++steps > kWhiteSpaceSearchBudget) return std::nullopt;
  }
  return std::nullopt;
}

PieceMismatch Diagnose(std::string_view page, std::string_view piece, std::size_t start, std::size_t step,
                       LineCounter& lines) {
  PieceMismatch mismatch;
  mismatch.Step = step;

  // Every beginning of a beginning that occurs occurs too, so the longest is found by halving.
  std::size_t found = 0, missing = piece.size();
  while (missing - found > 1) {
    const std::size_t middle = found + (missing - found) / 2;
    if (page.find(piece.substr(0, middle), start) != std::string_view::npos) {
      found = middle;
    } else {
      missing = middle;
    }
  }
  mismatch.PrefixLength = found;
  const std::size_t prefix_at = found == 0 ? start : page.find(piece.substr(0, found), start);

  std::optional<std::size_t> line_ends_at;
  if (piece.find_first_of("\r\n") != std::string_view::npos) {
    for (const LineEnds form : {LineEnds::Lf, LineEnds::CrLf, LineEnds::Cr}) {
      const std::string converted = WithLineEnds(piece, form);
      if (converted == piece) continue;
      const std::size_t at = page.find(converted, start);
      if (at != std::string_view::npos && (!line_ends_at || at < *line_ends_at)) {
        line_ends_at = at;
        mismatch.PageLineEnds = form;
      }
    }
  }
  const std::optional<std::size_t> case_at = FindIgnoringCase(page, piece, start);
  // A line-end difference is a white-space difference too; say it only once.
  const std::optional<std::size_t> white_space_at =
      line_ends_at ? std::nullopt : FindIgnoringWhiteSpace(page, piece, start);

  // Rising order keeps the line counting to one pass.
  mismatch.SearchStart = lines.Place(start);
  std::vector<std::size_t> offsets{prefix_at, prefix_at + found};
  for (const auto& hint : {line_ends_at, case_at, white_space_at}) {
    if (hint) offsets.push_back(*hint);
  }
  std::sort(offsets.begin(), offsets.end());
  for (const std::size_t offset : offsets) {
    const PagePlace place = lines.Place(offset);
    if (offset == prefix_at) mismatch.PrefixAt = place;
    if (offset == prefix_at + found) mismatch.DiffersAt = place;
    if (line_ends_at && offset == *line_ends_at) mismatch.FoundWithLineEnds = place;
    if (case_at && offset == *case_at) mismatch.FoundIgnoringCase = place;
    if (white_space_at && offset == *white_space_at) mismatch.FoundIgnoringWhiteSpace = place;
  }
  return mismatch;
}

std::size_t CountOccurrences(std::string_view page, std::string_view piece, std::size_t from) {
  std::size_t count = 0;
  for (std::size_t at = page.find(piece, from); at != std::string_view::npos;
       at = page.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

}  // namespace

// The walk is the one MatchFields takes, step for step, over the same pieces, with each
// step recorded instead of only the captures.
TemplateExplanation ExplainTemplate(std::string_view page, std::string_view page_template) {
  TemplateExplanation explanation;
  explanation.PageSize = page.size();
  LineCounter lines(page);
  std::size_t text_position = 0;
  PageTemplateReader pieces(page_template);
  char previous = 's';  // the start of the template counts as a skip
  while (previous != kEnd) {
    PieceStep step;
    step.Captures = previous == 'i';
    if (step.Captures) step.Field = ++explanation.FieldCount;

    const PagePiece next = pieces.Next();
    const std::string_view piece = next.Text;
    const char directive = next.Directive;
    step.Piece = std::string(piece);
    step.TemplateOffset = next.Offset;
    step.Directive = DirectiveOf(directive);

    const std::size_t start = std::min(text_position, page.size());
    step.SearchStart = lines.Place(start);
    step.SpanBegin = step.SpanEnd = start;
    std::size_t occurrence = text_position;
    if (text_position > page.size()) {
      step.Outcome = PieceOutcome::NotSearched;
    } else if (piece.empty() && directive == kEnd) {
      step.Outcome = PieceOutcome::RestOfPage;
      occurrence = page.size();
    } else if (text_position == page.size()) {
      // Nothing is searched at the page's end: only an empty piece stands there.
      step.Outcome = piece.empty() ? PieceOutcome::Found : PieceOutcome::NotFound;
    } else {
      occurrence = page.find(piece, text_position);
      step.Outcome = PieceOutcome::Found;
      if (occurrence == std::string_view::npos) {
        occurrence = page.size();
        step.Outcome = PieceOutcome::NotFound;
      }
    }
    if (text_position < page.size()) step.SpanEnd = occurrence;
    if (step.Outcome == PieceOutcome::Found || step.Outcome == PieceOutcome::RestOfPage) {
      step.FoundAt = lines.Place(occurrence);
    }
    if (step.Outcome == PieceOutcome::NotFound) {
      explanation.Mismatch = Diagnose(page, piece, start, explanation.Steps.size(), lines);
    }
    text_position = occurrence + piece.size();
    previous = directive;
    explanation.Steps.push_back(std::move(step));
  }

  if (!explanation.Mismatch) {
    const auto first = std::find_if(explanation.Steps.begin(), explanation.Steps.end(),
                                    [](const PieceStep& step) { return !step.Piece.empty(); });
    const PieceStep& last = explanation.Steps.back();
    explanation.RepeatFrom = last.Outcome == PieceOutcome::RestOfPage ? last.SpanBegin : text_position;
    if (first != explanation.Steps.end()) {
      explanation.RepeatStep = static_cast<std::size_t>(first - explanation.Steps.begin());
      explanation.MoreOccurrences = CountOccurrences(page, first->Piece, explanation.RepeatFrom);
    }
  }
  return explanation;
}
