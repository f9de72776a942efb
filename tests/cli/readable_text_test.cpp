#include "cli/readable_text.h"

#include <string>

#include <gtest/gtest.h>

// What reaches the terminal is never a control of its own: not C0, DEL or C1, and no
// byte that an 8-bit terminal reads as one. Valid UTF-8 prints as it is.
TEST(ReadableText, EscapesEveryControlAndEveryInvalidByteAndKeepsValidText) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain words", "plain words"},
      {"a\\b\n\r\t", "a\\\\b\\n\\r\\t"},
      {std::string("\x00\x1b[2J\x7f", 6), "\\x00\\x1b[2J\\x7f"},
      // C1 controls as UTF-8: CSI, OSC, NEL and the ends of the range.
      {"\xc2\x9b" "31m", "\\u009b31m"},
      {"\xc2\x9d" "0;title\xc2\x9c", "\\u009d0;title\\u009c"},
      {"\xc2\x80\xc2\x85\xc2\x9f", "\\u0080\\u0085\\u009f"},
      // The first characters past them print.
      {"\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
      // Letters of every alphabet, four-byte characters and the last one there is.
      {"\xd0\x9c\xd0\xb8\xd1\x80 \xe6\x96\xb0\xe8\x81\x9e \xf0\x9f\x93\xb0 \xf4\x8f\xbf\xbf",
       "\xd0\x9c\xd0\xb8\xd1\x80 \xe6\x96\xb0\xe8\x81\x9e \xf0\x9f\x93\xb0 \xf4\x8f\xbf\xbf"},
      // Bytes that are not UTF-8: a lone CSI, a lone continuation, a lead without its
      // continuation, overlong forms (of '/' and of CSI), a surrogate, past U+10FFFF,
      // bytes never used, a sequence cut at the end.
      {"\x9b" "31m", "\\x9b31m"},
      {"a\x80z", "a\\x80z"},
      {"\xc3z", "\\xc3z"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xc1\x9b", "\\xc1\\x9b"},
      {"\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xf5\xfe\xff", "\\xf5\\xfe\\xff"},
      {"ok\xe6\x96", "ok\\xe6\\x96"},
      // A valid character right after an invalid byte is still shown.
      {"\xff\xc3\xa9", "\\xff\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Readable(c.bytes), c.shown);
  }
  EXPECT_EQ(Readable("say \"\xc2\x9b\"", true), "\"say \\\"\\u009b\\\"\"");
}
