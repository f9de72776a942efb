/*
 * Checks the defaults, copying, row texts and ordering of DocumentTemplate and OutputFile, the two
 * kinds of list item shown here. Both are read through the same ListViewItem calls, so Text serves
 * either one, and Sign reduces a comparison to its direction. The later tests pin what a list
 * relies on: texts that fit a fixed buffer, a defined answer for a column that does not exist, and
 * an equal result for items that cannot be compared.
 */
#include "documents/document_template.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/output_file.h"

namespace {

// GetItemText writes into a buffer of fixed size and returns a status, 0 for a valid column and 1
// otherwise. The return value is built up to the first zero byte, so the buffer must be terminated
// even when the text was cut.
std::string Text(const ListViewItem& item, std::int32_t column, int* result = nullptr) {
  char buffer[ListViewItem::kTextBufferSize];
  const int r = item.GetItemText(column, buffer);
  if (result != nullptr) *result = r;
  return buffer;
}

// Gives -1, 0 or 1, so the tests do not depend on how large a difference Compare returns: for -5
// it is 0 - 1.
int Sign(std::int32_t value) { return (value > 0) - (value < 0); }

}  // namespace

TEST(DocumentTemplate, NewTemplateHasDefaultNameAndSixEmptySections) {
  const DocumentTemplate document_template;
  EXPECT_EQ(document_template.Name, "New Document Template");
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) EXPECT_EQ(document_template.section(i), "") << i;
  EXPECT_EQ(document_template.GetColumnCount(), 1);
  EXPECT_EQ(document_template.GetImageIndex(), 2);
}

// Other code can walk the sections by number, as the loops here do, so the values must stay 0 to 5
// without a gap.
TEST(DocumentTemplate, SectionsAreAddressedInDocumentOrder) {
  EXPECT_EQ(DocumentTemplate::Heading, 0);
  EXPECT_EQ(DocumentTemplate::SiteHeading, 1);
  EXPECT_EQ(DocumentTemplate::NewHeadline, 2);
  EXPECT_EQ(DocumentTemplate::OldHeadline, 3);
  EXPECT_EQ(DocumentTemplate::SiteClosing, 4);
  EXPECT_EQ(DocumentTemplate::Closing, 5);
}

TEST(DocumentTemplate, CopyAndSelfAssignmentKeepAllSevenStrings) {
  DocumentTemplate source;
  source.Name = "Plain";
  // A different text in each section, so that a copy which mixes up two of them is noticed.
  for (int i = 0; i < DocumentTemplate::kSectionCount; ++i)
    source.section(i) = "section " + std::to_string(i) + "\r\n%t";

  DocumentTemplate copy(source);
  DocumentTemplate assigned;
  assigned = source;
  // Through the alias the next line assigns the object to itself, which must not clear its strings
  // before they are read.
  DocumentTemplate& alias = source;
  source = alias;

  for (const DocumentTemplate* result : {&copy, &assigned, &source}) {
    EXPECT_EQ(result->Name, "Plain");
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) {
      EXPECT_EQ(result->section(i), "section " + std::to_string(i) + "\r\n%t");
    }
  }
  // A change to the copy must not show in the source: the strings are not shared.
  copy.section(DocumentTemplate::Closing) = "changed";
  EXPECT_EQ(source.section(DocumentTemplate::Closing), "section 5\r\n%t");
}

// The longest row text is 255 characters; the names of 300 and of exactly 255 end up the same, and
// cutting still counts as success.
TEST(DocumentTemplate, RowTextIsTheNameCutTo255Characters) {
  struct Case {
    std::string name;
    std::int32_t column;
    std::string text;
    int result;
  };
  const Case cases[] = {
      {"Plain", 0, "Plain", 0},
      {"", 0, "", 0},
      {std::string(300, 'n'), 0, std::string(255, 'n'), 0},
      {std::string(255, 'n'), 0, std::string(255, 'n'), 0},
      {"Plain", 1, "Invalid Index", 1},
      {"Plain", -1, "Invalid Index", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20) + " column " + std::to_string(c.column));
    DocumentTemplate document_template;
    document_template.Name = c.name;
    // Neither of the two valid results, so a status that was never set cannot pass.
    int result = -1;
    EXPECT_EQ(Text(document_template, c.column, &result), c.text);
    EXPECT_EQ(result, c.result);
  }
}

TEST(OutputFile, NewOutputFileHasItsDefaults) {
  const OutputFile file;
  EXPECT_EQ(file.Name, "New Output File");
  EXPECT_EQ(file.File, "news.html");
  EXPECT_EQ(file.StyleIndex, 0);
  EXPECT_EQ(file.Style, nullptr);
  EXPECT_EQ(file.GetColumnCount(), 2);
  EXPECT_EQ(file.GetImageIndex(), 1);
}

// Only the pointer to the style is copied, so both copies refer to the one template, which has to
// outlive their use of it.
TEST(OutputFile, CopyKeepsAllFourFieldsAndTheSameStyle) {
  DocumentTemplate style;
  OutputFile source;
  source.Name = "Front";
  source.File = "out/front.html";
  source.StyleIndex = 3;
  source.Style = &style;
  OutputFile copy(source);
  OutputFile assigned;
  assigned = source;
  for (const OutputFile* result : {&copy, &assigned}) {
    EXPECT_EQ(result->Name, "Front");
    EXPECT_EQ(result->File, "out/front.html");
    EXPECT_EQ(result->StyleIndex, 3);
    EXPECT_EQ(result->Style, &style);
  }
}

TEST(OutputFile, RowTextsAreNameAndFile) {
  OutputFile file;
  // One character over the limit, so just the last is cut.
  file.Name = std::string(256, 'a');
  file.File = "c:\\news\\today.html";
  int result = -1;
  EXPECT_EQ(Text(file, 0, &result), std::string(255, 'a'));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Text(file, 1, &result), "c:\\news\\today.html");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Text(file, 2, &result), "Invalid Index");
  EXPECT_EQ(result, 1);
}

// Both kinds compare their texts case-folded: A-Z only, unsigned bytes, prefix first.
TEST(ItemRows, CompareFoldsOnlyAsciiLettersAndPutsPrefixesFirst) {
  struct Case {
    std::string a, b;
    int sign;
  };
  // "_" lies between "A" and "a" in ASCII, so its coming before both shows that letters are folded
  // to lower case. "\xFF" sorts after "~" only if bytes are unsigned; as a signed char it would be
  // -1 and come first.
  const Case cases[] = {
      {"News", "nEWS", 0},   {"News", "Newsletter", -1}, {"_x", "a", -1}, {"_x", "A", -1},
      {"Zoo", "apple", 1},   {"\xC4", "\xE4", -1},        {"", "", 0},     {"", "a", -1},
      {"a\xFF", "a~", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    DocumentTemplate ta, tb;
    ta.Name = c.a;
    tb.Name = c.b;
    // A template has one text, and Compare uses it whatever column is asked for.
    for (std::int32_t column : {0, 1, 7}) EXPECT_EQ(Sign(ta.Compare(&tb, column)), c.sign);

    OutputFile fa, fb;
    fa.Name = c.a;
    fb.Name = c.b;
    // The files are the names swapped, so column 1 must give the opposite sign of column 0; a
    // Compare that read the wrong field would show.
    fa.File = c.b;
    fb.File = c.a;
    EXPECT_EQ(Sign(fa.Compare(&fb, 0)), c.sign);
    EXPECT_EQ(Sign(fa.Compare(&fb, 1)), -c.sign);
    // Unlike a template, an output file treats a column it does not have as equal.
    EXPECT_EQ(fa.Compare(&fb, 2), 0);
  }
}

TEST(ItemRows, CompareWithNoItemOrAnotherKindIsEqual) {
  DocumentTemplate document_template;
  OutputFile file;
  // Differs from the template's default name, so the zeros below cannot come from equal texts.
  file.Name = "zzz";
  EXPECT_EQ(document_template.Compare(nullptr, 0), 0);
  EXPECT_EQ(document_template.Compare(&file, 0), 0);
  EXPECT_EQ(file.Compare(nullptr, 0), 0);
  EXPECT_EQ(file.Compare(&document_template, 0), 0);
}
