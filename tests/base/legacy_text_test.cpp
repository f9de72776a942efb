#include "base/legacy_text.h"
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(LegacyText, TellsUtf8FromTheBytesOfAnAnsiCodePage) {
  const struct {
    std::string text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"Gr\xC3\xB6\xC3\x9F" "e", true},            // Größe
      {"\xE2\x82\xAC", true},                       // €
      {"\xF0\x9F\x93\xB0", true},                   // U+1F4F0
      {"\xF4\x8F\xBF\xBF", true},                   // U+10FFFF
      {"Gr\xF6\xDF" "e", false},                    // Größe in Windows-1252
      {"caf\xE9", false},                           // a lead byte at the end
      {"\x80", false},                              // a lone continuation
      {"\xC0\xAF", false},                          // overlong '/'
      {"\xE0\x80\xAF", false},                      // overlong '/'
      {"\xED\xA0\x80", false},                      // a surrogate
      {"\xF4\x90\x80\x80", false},                  // past U+10FFFF
      {"\xE2\x82", false},                          // cut short
      {"\xE2(\xAC", false},                         // broken in the middle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidUtf8(c.text), c.utf8);
  }
}

TEST(LegacyText, UnchangedWhenUtf8AndConvertedFromTheLegacyCodePageOtherwise) {
  EXPECT_EQ(LegacyTextAsUtf8("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"), "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
#ifdef _WIN32
  // The test prefix's locale is English (United States): Windows-1252.
  EXPECT_EQ(LegacyTextAsUtf8("Gr\xF6\xDF" "e \x80 C:\\News\\caf\xE9.html"),
            "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC C:\\News\\caf\xC3\xA9.html");
#else
  EXPECT_EQ(LegacyTextAsUtf8("Gr\xF6\xDF" "e"), "Gr\xF6\xDF" "e");
#endif
}

TEST(LegacyText, APrefixEndsOnAWholeCharacter) {
  const std::string text = "ab\xC3\xB6\xE2\x82\xAC";  // a b ö €
  EXPECT_EQ(Utf8Prefix(text, 100), text);
  EXPECT_EQ(Utf8Prefix(text, 7), text);
  EXPECT_EQ(Utf8Prefix(text, 6), "ab\xC3\xB6");
  EXPECT_EQ(Utf8Prefix(text, 3), "ab");
  EXPECT_EQ(Utf8Prefix(text, 0), "");
  EXPECT_EQ(Utf8Prefix("caf\xE9s", 4), "caf\xE9");  // not UTF-8: bytes are bytes
}
