/*
 * Runs JsonReader over valid and invalid texts and checks the values, the error words and the byte
 * offsets it gives back. Most tests go through ReadString or ErrorOf, which assert success or
 * failure themselves and return the text or the message to compare. Strings are byte strings here:
 * a character up to U+00FF becomes one byte and anything above is an error, which lets the reader
 * take back whatever AppendJsonString wrote.
 */
#include "cli/json_reader.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cli/json_writer.h"

namespace {

// Arrays inside one another, the innermost empty: a depth of 3 gives "[[[]]]".
std::string Nested(int depth) {
  const auto count = static_cast<std::size_t>(depth);
  return std::string(count, '[') + std::string(count, ']');
}

// A failed read is recorded but does not stop the test; the caller then compares whatever text the
// value holds.
std::string ReadString(std::string_view json) {
  JsonValue value;
  std::string why;
  EXPECT_TRUE(JsonReader::Read(json, value, &why)) << json << ": " << why;
  EXPECT_EQ(value.kind, JsonValue::Kind::String) << json;
  return value.text;
}

// Fails the test if the text is accepted, so a caller that needs only the refusal can drop the
// returned message.
std::string ErrorOf(std::string_view json) {
  JsonValue value;
  std::string why;
  EXPECT_FALSE(JsonReader::Read(json, value, &why)) << json;
  return why;
}

TEST(JsonReader, ReadsBackEveryByteTheWriterWrites) {
  std::string all;
  // The counter is an int because a char could not reach 256 and end the loop.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string json;
  AppendJsonString(json, all);
  EXPECT_EQ(ReadString(json), all);
}

TEST(JsonReader, TakesEveryStandardEscapeAndUtf8BelowU0100AsBytes) {
  // The zero byte is added separately, since a std::string built from a literal ends at the first
  // zero.
  EXPECT_EQ(ReadString(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u00FF\u0000")"),
            std::string("\"\\/\b\f\n\r\tA\xe9\xff") + '\0');
  // Two UTF-8 bytes shrink to one: c3 a9 is U+00E9 and comes back as the byte e9.
  EXPECT_EQ(ReadString("\"\xc2\x80\xc3\xa9\xc3\xbf\x7f\""), "\x80\xe9\xff\x7f");
}

TEST(JsonReader, RefusesWhatNoByteStandsFor) {
  const struct {
    const char* json;
    // Only a part of the message, so the position in front of it may vary.
    const char* words;
  } cases[] = {
      {R"("\u0100")", "above \\u00ff"},
      {R"("\ud800")", "surrogate"},
      {R"("\udfff")", "surrogate"},
      {R"("\u12")", "four hexadecimal digits"},
      {R"("\x41")", "unknown escape"},
      {"\"\xc4\x80\"", "U+0100"},
      {"\"\xe0\x80\x80\"", "overlong"},   // a zero byte in three bytes
      {"\"\xc0\x80\"", "not UTF-8"},      // a zero byte in two
      {"\"\xc3\"", "cut short"},
      {"\"\x80\"", "not UTF-8"},
      {"\"\xf4\x90\x80\x80\"", "above U+00FF"},
      {"\"a\tb\"", "control byte 0x09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_NE(ErrorOf(c.json).find(c.words), std::string::npos) << ErrorOf(c.json);
  }
}

TEST(JsonReader, KeepsNumbersAsWrittenAndRefusesNonStandardOnes) {
  for (const char* number : {"0", "-0", "12", "-2147483649", "1.5", "1e3", "1E+2", "2.5e-3"}) {
    SCOPED_TRACE(number);
    JsonValue value;
    ASSERT_TRUE(JsonReader::Read(number, value, nullptr));
    EXPECT_EQ(value.kind, JsonValue::Kind::Number);
    // The text is compared, not a converted number: "1E+2" must not turn into 100, and
    // -2147483649, one below the 32-bit range, loses nothing.
    EXPECT_EQ(value.text, number);
  }
  for (const char* bad : {"01", "-", "1.", ".5", "+1", "1e", "1e+", "-a", "0x10", "Infinity", "NaN"}) {
    SCOPED_TRACE(bad);
    ErrorOf(bad);
  }
}

TEST(JsonReader, RefusesWhatStandardJsonRefuses) {
  // The last two show that neither a byte order mark nor a form feed counts as blank space before
  // a value.
  for (const char* bad : {"", " \r\n\t", "tru", "nul", "True", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}",
                          "{'a':1}", "[1 2]", "\"open", "[1] [2]", "/* no */ 1", "\xef\xbb\xbf{}", "\f1"}) {
    SCOPED_TRACE(bad);
    ErrorOf(bad);
  }
}

TEST(JsonReader, NestsUpToItsBoundAndNoDeeper) {
  JsonValue value;
  // Exactly kMaxDepth levels still pass; the next line adds one more and must fail.
  EXPECT_TRUE(JsonReader::Read(Nested(JsonReader::kMaxDepth), value, nullptr));
  EXPECT_NE(ErrorOf(Nested(JsonReader::kMaxDepth + 1)).find("nest deeper"), std::string::npos);
  // Far past the bound, still an error and no stack overflow.
  EXPECT_NE(ErrorOf(std::string(1'000'000, '[')).find("nest deeper"), std::string::npos);
}

// The key "b" occurs twice and both members stay, so a repeated key is left for the caller to
// notice.
TEST(JsonReader, KeepsMembersInTextOrderWithTheirOffsets) {
  JsonValue value;
  ASSERT_TRUE(JsonReader::Read(" { \"b\" : [true, null] , \"a\":false, \"b\":\"\" } ", value, nullptr));
  ASSERT_EQ(value.kind, JsonValue::Kind::Object);
  ASSERT_EQ(value.members.size(), 3u);
  EXPECT_EQ(value.offset, 1u);
  EXPECT_EQ(value.members[0].key, "b");
  // Offsets count from the start of the whole text: the blank is 0, the brace 1, the key's opening
  // quote 3 and its array 9.
  EXPECT_EQ(value.members[0].offset, 3u);
  EXPECT_EQ(value.members[0].value.offset, 9u);
  ASSERT_EQ(value.members[0].value.items.size(), 2u);
  EXPECT_TRUE(value.members[0].value.items[0].boolean);
  EXPECT_EQ(value.members[0].value.items[1].kind, JsonValue::Kind::Null);
  EXPECT_EQ(value.members[1].key, "a");
  EXPECT_FALSE(value.members[1].value.boolean);
  EXPECT_EQ(value.members[2].value.kind, JsonValue::Kind::String);
}

TEST(JsonReader, PlacesErrorsByLineAndColumnInBytes) {
  // Lines and columns start at 1, offsets at 0. The CR and LF count as two bytes but one line end,
  // which puts the byte c3 at offset 14.
  EXPECT_EQ(ErrorOf("{\r\n  \"a\": [1,\n\xc3\xa9 x]}"),
            "line 3, column 1 (offset 14): expected a value, found byte 0xc3");
  EXPECT_EQ(ErrorOf("[1,\n  2,\n  @]"), "line 3, column 3 (offset 11): expected a value, found '@'");
  // An unclosed string is reported at its opening quote, not at the end of the text.
  EXPECT_EQ(ErrorOf("[\"abc"), "line 1, column 2 (offset 1): the string is not closed");
  // Offset 4 is just past the last byte, a place that must work for errors at the end of the text.
  EXPECT_EQ(JsonReader::Place("a\nbc", 4), "line 2, column 3 (offset 4)");
}

}  // namespace
