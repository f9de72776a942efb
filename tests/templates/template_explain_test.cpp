/*
 * Compares ExplainTemplate, which reports a template's walk over a page step by step, with
 * MatchFields, which gives just the fields. ExpectConsistent is the shared check: it rebuilds the
 * fields from the captured spans, compares them with those of MatchFields, and works out offsets,
 * lines and columns again by plain search. Tables with expected numbers pin down single walks, the
 * hints for a missing piece and the count of further stories. Random input and saved pages then
 * try combinations that no table lists; the saved pages need a corpus folder, and that test skips
 * itself without one.
 */
#include "templates/template_explain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "templates/template_matching.h"

namespace {

// Rebuilds the field list from the explanation alone: the spans of the capturing steps, in step
// order. Skipped spans are passed over, so the result can be compared one to one with what
// MatchFields returns.
std::vector<std::string> Captured(const TemplateExplanation& explanation, std::string_view page) {
  std::vector<std::string> fields;
  for (const PieceStep& step : explanation.Steps) {
    if (step.Captures) fields.emplace_back(SpanOf(step, page));
  }
  return fields;
}

// Copies the fields into the same vector type that Captured returns, so that the two lists compare
// directly and print readably when they differ.
std::vector<std::string> Matched(std::string_view page, std::string_view page_template) {
  const FieldList fields = MatchFields(page, page_template);
  return std::vector<std::string>(fields.begin(), fields.end());
}

// Places by another road than the engine's: the offsets of every LF, searched.
class LineIndex {
 public:
  explicit LineIndex(std::string_view page) {
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (page[i] == '\n') line_feeds_.push_back(i);
    }
  }

  void ExpectPlace(const PagePlace& place) const {
    // The first LF at or after the offset ends the line the place is on, so an LF itself still
    // belongs to the line it closes. The number of LFs before it, plus one, is the line number.
    const auto after = std::lower_bound(line_feeds_.begin(), line_feeds_.end(), place.Offset);
    const std::size_t line_start = after == line_feeds_.begin() ? 0 : *(after - 1) + 1;
    EXPECT_EQ(place.Line, static_cast<std::size_t>(after - line_feeds_.begin()) + 1) << "at offset " << place.Offset;
    EXPECT_EQ(place.Column, place.Offset - line_start + 1) << "at offset " << place.Offset;
  }

 private:
  // Offsets in ascending order, as the constructor's scan from front to back leaves them; the
  // binary search in ExpectPlace depends on that order.
  std::vector<std::size_t> line_feeds_;
};

// What must hold of every explanation, whatever the page and template.
void ExpectConsistent(std::string_view page, std::string_view page_template) {
  const TemplateExplanation explanation = ExplainTemplate(page, page_template);
  ASSERT_EQ(Captured(explanation, page), Matched(page, page_template));
  const LineIndex lines(page);
  std::size_t fields = 0;
  for (const PieceStep& step : explanation.Steps) {
    // Both bounds are asserted, not just expected, because the checks after them take the step's
    // offsets as lying within the page.
    ASSERT_LE(step.SpanBegin, step.SpanEnd);
    ASSERT_LE(step.SpanEnd, page.size());
    // The counter moves only on capturing steps, so captured fields are numbered from 1 without
    // gaps, and 0 marks a step that captures nothing.
    EXPECT_EQ(step.Field, step.Captures ? ++fields : 0);
    // The piece must stand in the template byte for byte at its offset, which also shows that
    // percent pairs are kept as written and not shortened.
    EXPECT_EQ(page_template.substr(step.TemplateOffset, step.Piece.size()), step.Piece);
    lines.ExpectPlace(step.SearchStart);
    if (step.Outcome == PieceOutcome::Found) {
      lines.ExpectPlace(step.FoundAt);
      EXPECT_EQ(page.substr(step.FoundAt.Offset, step.Piece.size()), step.Piece);
      // It must be the first occurrence from the search start: a later one would still match the
      // piece but would move the end of the span.
      EXPECT_EQ(page.find(step.Piece, step.SearchStart.Offset), step.FoundAt.Offset);
    }
  }
  EXPECT_EQ(explanation.FieldCount, fields);
  if (const auto& mismatch = explanation.Mismatch) {
    const PieceStep& step = explanation.Steps[mismatch->Step];
    EXPECT_EQ(step.Outcome, PieceOutcome::NotFound);
    const std::string_view piece = step.Piece;
    const std::size_t from = mismatch->SearchStart.Offset;
    // A prefix as long as the piece would mean that the piece was found. The strict bound also
    // keeps the PrefixLength + 1 below within the piece.
    ASSERT_LT(mismatch->PrefixLength, piece.size());
    // A prefix of length 0 works here too: searching for an empty string gives the search start
    // itself, so PrefixAt is then equal to SearchStart.
    EXPECT_EQ(page.find(piece.substr(0, mismatch->PrefixLength), from), mismatch->PrefixAt.Offset);
    // One byte more is found nowhere from the search start, which proves that the reported prefix
    // is the longest one and not just one that fits.
    EXPECT_EQ(page.find(piece.substr(0, mismatch->PrefixLength + 1), from), std::string_view::npos);
    EXPECT_EQ(mismatch->DiffersAt.Offset, mismatch->PrefixAt.Offset + mismatch->PrefixLength);
    lines.ExpectPlace(mismatch->PrefixAt);
    lines.ExpectPlace(mismatch->DiffersAt);
    for (const auto& hint :
         {mismatch->FoundWithLineEnds, mismatch->FoundIgnoringCase, mismatch->FoundIgnoringWhiteSpace}) {
      if (hint) lines.ExpectPlace(*hint);
    }
    // The walk ends at the first missing piece, so each step after it must be marked as not
    // searched.
    for (std::size_t later = mismatch->Step + 1; later < explanation.Steps.size(); ++later) {
      EXPECT_EQ(explanation.Steps[later].Outcome, PieceOutcome::NotSearched);
    }
  }
}

// One walk with its expected course. The list found_at has an entry only for outcomes that are
// Found, so it can be shorter than outcomes.
struct WalkCase {
  const char* what;
  std::string page;
  std::string tmpl;
  std::vector<PieceOutcome> outcomes;
  std::vector<std::size_t> found_at;  // of the found pieces, in order
};

TEST(TemplateExplain, RecordsEachStepOfTheWalk) {
  using O = PieceOutcome;
  // A template with n directives has n + 1 pieces, and the last one takes the rest of the page
  // when it is empty: "%i%i" gives two empty pieces found at 0, then RestOfPage. A trailing marker
  // leaves out that last step, so "b%id%" over "abcdef" has just "b" at 1 and "d" at 3.
  const WalkCase cases[] = {
      {"a piece at the very start", "abc", "a%i", {O::Found, O::RestOfPage}, {0}},
      {"a piece at the very end", "abc", "%ic", {O::Found, O::Found}, {0, 2}},
      {"empty pieces between directives", "abc", "%i%i", {O::Found, O::Found, O::RestOfPage}, {0, 0}},
      {"a percent pair is one literal piece", "50%%i off", "50%%i%i", {O::Found, O::RestOfPage}, {0}},
      {"the template's last marker ends it", "abcdef", "b%id%", {O::Found, O::Found}, {1, 3}},
      {"a template without directives", "xxABCyy", "ABC", {O::Found}, {2}},
      {"the empty template skips the page", "page", "", {O::RestOfPage}, {}},
      {"a missing piece and the steps after it", "a<b>c", "<b>%i<q>%i</q>%i",
       {O::Found, O::NotFound, O::NotSearched, O::NotSearched}, {1}},
      {"a piece sought at the page's end", "<b>1</b>", "<b>%i</b>%s<b>%i</b>",
       {O::Found, O::Found, O::NotFound, O::NotSearched}, {0, 4}},
      {"an empty piece at the page's end is found there", "ab", "ab%s%i", {O::Found, O::Found, O::RestOfPage}, {0, 2}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectConsistent(c.page, c.tmpl);
    const TemplateExplanation explanation = ExplainTemplate(c.page, c.tmpl);
    std::vector<PieceOutcome> outcomes;
    std::vector<std::size_t> found_at;
    for (const PieceStep& step : explanation.Steps) {
      outcomes.push_back(step.Outcome);
      if (step.Outcome == PieceOutcome::Found) found_at.push_back(step.FoundAt.Offset);
    }
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(found_at, c.found_at);
  }
}

// A directive stands after its piece, but its span is closed by the next one. So the first step
// holds the Capture directive without capturing, and the second, which ends the span "one",
// carries field number 1.
TEST(TemplateExplain, StepsCarryDirectivesSpansAndFieldNumbers) {
  const std::string page = "skip<a>one</a>tail";
  const TemplateExplanation explanation = ExplainTemplate(page, "<a>%i</a>%s");
  ASSERT_EQ(explanation.Steps.size(), 3u);
  const PieceStep& open = explanation.Steps[0];
  EXPECT_EQ(open.Piece, "<a>");
  EXPECT_EQ(open.Directive, PieceDirective::Capture);
  EXPECT_FALSE(open.Captures);
  EXPECT_EQ(SpanOf(open, page), "skip");
  const PieceStep& close = explanation.Steps[1];
  EXPECT_EQ(close.Piece, "</a>");
  // The piece "<a>" and the directive "%i" take up the template's bytes 0 to 4, so "</a>" starts
  // at 5.
  EXPECT_EQ(close.TemplateOffset, 5u);
  EXPECT_EQ(close.Directive, PieceDirective::Skip);
  EXPECT_EQ(close.Field, 1u);
  // "<a>" is found at 4 and is three bytes long, so the search for the next piece goes on at 7.
  EXPECT_EQ(close.SearchStart.Offset, 7u);
  EXPECT_EQ(SpanOf(close, page), "one");
  const PieceStep& rest = explanation.Steps[2];
  EXPECT_EQ(rest.Directive, PieceDirective::End);
  EXPECT_EQ(SpanOf(rest, page), "tail");
  EXPECT_EQ(explanation.FieldCount, 1u);
}

TEST(TemplateExplain, PlacesCountLfAndCrLfAsOneLineEndEach) {
  // A lone CR ends no line.
  const std::string page = "x\r\ny\nz\rw<b>";
  const TemplateExplanation explanation = ExplainTemplate(page, "<b>%i");
  const PagePlace at = explanation.Steps[0].FoundAt;
  EXPECT_EQ(at.Offset, 8u);
  EXPECT_EQ(at.Line, 3u);
  EXPECT_EQ(at.Column, 4u);
}

// Reduces a hint to its offset and keeps "no hint" apart from a hint at offset 0, which several of
// the cases below expect.
std::optional<std::size_t> OffsetOf(const std::optional<PagePlace>& place) {
  if (!place) return std::nullopt;
  return place->Offset;
}

// An empty optional means that the hint must be absent, not that it is left unchecked. The one
// exception is line_ends, which is compared only when it is set.
struct HintCase {
  const char* what;
  std::string page;
  std::string tmpl;
  std::size_t step;
  std::size_t prefix_length;
  std::size_t prefix_at;
  std::optional<LineEnds> line_ends;  // the page's form, when the hint is given
  std::optional<std::size_t> line_ends_at;
  std::optional<std::size_t> case_at;
  std::optional<std::size_t> white_space_at;
};

TEST(TemplateExplain, TellsWhyTheFirstMissingPieceIsMissing) {
  // The prefix shows where the page parts from the piece. For "abce" in "ab abc abcd" the search
  // gets "ab" at 0 but "abc" at 3, so the longest beginning is 3 bytes at 3. In "a%sz%i" over
  // "abc" not even "z" occurs, so the prefix is empty and stands at 1, just after the found "a".
  const HintCase cases[] = {
      {"LF typed, CR LF in the page", "<p>\r\nOne</p>", "<p>\n%i</p>", 0, 3, 0, LineEnds::CrLf, 0, {}, {}},
      {"CR LF typed, LF in the page", "<p>\nOne</p>", "<p>\r\n%i</p>", 0, 3, 0, LineEnds::Lf, 0, {}, {}},
      {"CR LF typed, CR only in the page", "x\r<p>\rOne", "<p>\r\n%i", 0, 4, 2, LineEnds::Cr, 2, {}, {}},
      {"letter case", "<LI>One</LI>", "<li>%i</LI>", 0, 1, 0, {}, {}, 0, {}},
      {"white space the page has and the piece not", "<li>\n  <a>One</a>", "<li><a>%i</a>", 0, 4, 0, {}, {}, {},
       0},
      {"white space the piece has and the page not", "<td><b>x</b>", "<td> <b>%i", 0, 4, 0, {}, {}, {}, 0},
      {"a piece that differs at its byte 16", "<div class=\"story\">One", "<div class=\"store\">%i", 0, 16, 0, {},
       {}, {}, {}},
      {"the longest beginning is found after a shorter one", "ab abc abcd", "abce%i", 0, 3, 3, {}, {}, {}, {}},
      {"not one byte of the piece", "abc", "a%sz%i", 1, 0, 1, {}, {}, {}, {}},
      {"the page ended before the piece", "<b>1</b>", "<b>%i</b>%s<b>%i</b>", 2, 0, 8, {}, {}, {}, {}},
      {"case and white space at once give no hint", "<LI> <A>", "<li><a>%i", 0, 1, 0, {}, {}, {}, {}},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectConsistent(c.page, c.tmpl);
    const TemplateExplanation explanation = ExplainTemplate(c.page, c.tmpl);
    ASSERT_TRUE(explanation.Mismatch.has_value());
    const PieceMismatch& mismatch = *explanation.Mismatch;
    EXPECT_EQ(mismatch.Step, c.step);
    EXPECT_EQ(mismatch.PrefixLength, c.prefix_length);
    EXPECT_EQ(mismatch.PrefixAt.Offset, c.prefix_at);
    EXPECT_EQ(mismatch.DiffersAt.Offset, c.prefix_at + c.prefix_length);
    EXPECT_EQ(OffsetOf(mismatch.FoundWithLineEnds), c.line_ends_at);
    // Without a hint PageLineEnds has no expected value, so it is looked at only in the cases that
    // name one.
    if (c.line_ends) {
      EXPECT_EQ(mismatch.PageLineEnds, *c.line_ends);
    }
    EXPECT_EQ(OffsetOf(mismatch.FoundIgnoringCase), c.case_at);
    EXPECT_EQ(OffsetOf(mismatch.FoundIgnoringWhiteSpace), c.white_space_at);
  }
}

// Each story is 8 bytes long, 32 in all. RepeatFrom is the end of the last piece found, and from
// there the first piece that is not empty is counted: after one copy that is offset 8, with three
// more "<b>".
TEST(TemplateExplain, CountsTheStoriesAfterTheLastPieceFound) {
  const std::string stories = "<b>1</b><b>2</b><b>3</b><b>4</b>";
  struct {
    const char* what;
    std::string tmpl;
    std::optional<std::size_t> repeat_step;
    std::size_t from;
    std::size_t more;
  } cases[] = {
      {"one copy of four stories, ending in a skip", "<b>%i</b>%s", 0, 8, 3},
      {"two copies", "<b>%i</b>%s<b>%i</b>%s", 0, 16, 2},
      {"every story caught", "<b>%i</b>%s<b>%i</b>%s<b>%i</b>%s<b>%i</b>%s", 0, 32, 0},
      {"not ending in a directive", "<b>%i</b>", 0, 8, 3},
      {"the first piece is empty: the next one counts", "%s<b>%i</b>", 1, 8, 3},
      {"a template ending in a capture counts inside it", "<b>%i", 0, 3, 3},
      {"no literal text", "%i", std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TemplateExplanation explanation = ExplainTemplate(stories, c.tmpl);
    ASSERT_FALSE(explanation.Mismatch.has_value());
    EXPECT_EQ(explanation.RepeatStep, c.repeat_step);
    EXPECT_EQ(explanation.RepeatFrom, c.from);
    EXPECT_EQ(explanation.MoreOccurrences, c.more);
  }
  // Overlapping occurrences are one story, not two.
  EXPECT_EQ(ExplainTemplate("aa|aaa", "aa%s|").MoreOccurrences, 1u);
  // The bar at 2 is the last piece found, so counting starts at 3. Five letters hold "aa" at 3 and
  // at 5, and the one left over makes no third.
  EXPECT_EQ(ExplainTemplate("aa|aaaaa", "aa%s|").MoreOccurrences, 2u);
}

// Pages and templates of a few bytes, drawn so that markers, line ends and repeats
// are common: every walk they give must be the walk MatchFields takes.
TEST(TemplateExplain, AgreesWithMatchFieldsOnRandomInput) {
  // A fixed seed makes a failure come back on the next run with the same standard library; the
  // distributions may draw differently in another one.
  std::mt19937 random(20240611);
  const std::string page_bytes = "ab\r\n%is<A";
  const std::string template_bytes = "ab\r\n%%%is<Aa";
  const auto draw = [&](const std::string& alphabet, std::size_t longest) {
    // The length is drawn first and may be 0, so empty pages and empty templates take part as
    // well.
    std::string text(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
    for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string page = draw(page_bytes, 24);
    const std::string tmpl = draw(template_bytes, 14);
    SCOPED_TRACE(testing::Message() << "page \"" << page << "\" template \"" << tmpl << "\"");
    ExpectConsistent(page, tmpl);
    // Stops at the first round that fails, whose trace shows the page and the template, instead of
    // repeating the same trouble for thousands of rounds.
    if (HasFailure()) return;
  }
}

std::string CorpusDir() {
  if (const char* dir = std::getenv("TARVO_CORPUS")) return dir;
  return TARVO_CORPUS_DIR;
}

// Opened as binary so that CR LF pairs reach the test as they stand in the file; text mode may
// turn them into LF, and the line end checks would then see other bytes.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Templates cut from each page itself (found pieces), with one byte changed (a missing
// piece), and retyped with other line ends.
TEST(TemplateExplain, AgreesWithMatchFieldsOnEveryCorpusPage) {
  const std::filesystem::path pages = std::filesystem::path(CorpusDir()) / "pages";
  std::error_code error;
  if (!std::filesystem::is_directory(pages, error)) {
    GTEST_SKIP() << "corpus pages not found under " << CorpusDir() << " (set TARVO_CORPUS to the corpus folder)";
  }
  std::size_t page_count = 0, line_end_hints = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string page = ReadWhole(entry.path());
    // On pages of this size a start in the first quarter leaves room for at least one piece, so
    // the template is not empty.
    if (page.size() < 4096) continue;
    ++page_count;
    SCOPED_TRACE(entry.path().filename().string());
    // Seeded from the page's size, not from one running generator, so the draws for a page don't
    // depend on the unspecified order in which the folder is listed.
    std::mt19937 random(static_cast<unsigned>(page.size()));
    for (int round = 0; round < 9; ++round) {
      // Pieces in page order, so that most are found; directives drawn at random.
      std::string tmpl;
      std::size_t at = std::uniform_int_distribution<std::size_t>(0, page.size() / 4)(random);
      const int pieces = std::uniform_int_distribution<int>(1, 24)(random);
      // The margin of 64 bytes keeps each piece, 40 bytes at most, within the page.
      for (int i = 0; i < pieces && at + 64 < page.size(); ++i) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 40)(random);
        // A page's own percent signs may read as directives: the walk must agree all the same.
        tmpl += page.substr(at, length);
        tmpl += random() % 2 ? "%i" : "%s";
        at += length + std::uniform_int_distribution<std::size_t>(0, page.size() / 64)(random);
      }
      // Flips one bit of the middle byte, which changes the case of a letter and makes another
      // byte of anything else. If it hits a directive, that turns into literal text, and the walks
      // must still agree.
      if (round % 3 == 1 && !tmpl.empty()) tmpl[tmpl.size() / 2] ^= 0x20;
      ExpectConsistent(page, tmpl);

      // A line of the page retyped with the other line ends is found with the hint.
      const std::size_t lf = page.find('\n', at / 2);
      // Looks for an LF without a CR before it and with eight bytes ahead of it. Those bytes may
      // hold no percent sign, which could read as a directive, and no CR, which would mix the line
      // ends.
      if (round % 3 == 2 && lf != std::string::npos && lf >= 8 && page[lf - 1] != '\r' &&
          page.substr(lf - 8, 9).find_first_of("%\r") == std::string::npos) {
        std::string retyped = page.substr(lf - 8, 8) + "\r\n";
        const TemplateExplanation explanation = ExplainTemplate(page, retyped + "%i");
        // The retyped text may stand elsewhere in the page with a real CR LF; then it is found and
        // there is no hint to check.
        if (explanation.Mismatch) {
          ASSERT_TRUE(explanation.Mismatch->FoundWithLineEnds.has_value());
          // The same eight bytes and LF may occur earlier too, so the hint can lie before the
          // chosen line but not after it.
          EXPECT_LE(explanation.Mismatch->FoundWithLineEnds->Offset, lf - 8);
          ++line_end_hints;
        }
      }
      // Needed because a failed ASSERT in ExpectConsistent ends only that helper, not this loop.
      if (HasFatalFailure()) return;
    }
  }
  // Without these two counts the test would pass on a folder with no page large enough, or with no
  // line that could be retyped.
  EXPECT_GT(page_count, 0u);
  EXPECT_GT(line_end_hints, 0u);
}

}  // namespace
