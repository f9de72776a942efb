/*
 * Tests the three steps that bring a page to UTF-8: looking up an encoding by its label, choosing
 * the encoding of a page from its bytes and the labels given with it, and converting the bytes.
 * Each step has a table of its own, and the conversion table takes its encodings from the label
 * lookup, so a broken lookup fails there too. The last check joins sniffing and decoding. The
 * expected text is written as bytes, so it does not depend on the charset of the source.
 */
#include "fetch/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives a null encoding a printable name, so that a page without one shows up as a mismatch and
// not as a crash.
std::string NameOf(const PageCharset& charset) {
  return charset.encoding != nullptr ? std::string(charset.encoding->name) : "(none)";
}

// The result carries the name of the encoding, not the label asked for, and several labels may
// share one: latin1, ISO-8859-1 and ascii all give windows-1252. Blanks around a label do not
// count.
TEST(FindEncoding, TakesEveryLabelOfTheStandardInAnyCase) {
  const struct {
    const char* label;
    const char* name;
  } cases[] = {
      {"utf-8", "utf-8"},        {" UTF8 ", "utf-8"},          {"latin1", "windows-1252"},
      {"ISO-8859-1", "windows-1252"}, {"ascii", "windows-1252"}, {"iso-8859-2", "iso-8859-2"},
      {"cp1251", "windows-1251"}, {"koi8-r", "koi8-r"},        {"x-sjis", "shift_jis"},
      {"EUC-JP", "euc-jp"},      {"gb2312", "gbk"},            {"big5-hkscs", "big5"},
      {"ks_c_5601-1987", "euc-kr"}, {"utf-16", "utf-16le"},    {"iso-2022-kr", "replacement"},
      {"tis-620", "windows-874"},
  };
  for (const auto& c : cases) {
    const Encoding* encoding = FindEncoding(c.label);
    // Must stop the test here, since the next line reads through the pointer.
    ASSERT_NE(encoding, nullptr) << c.label;
    EXPECT_EQ(encoding->name, c.name) << c.label;
  }
  // An unknown label and an empty one give null, so a caller has to check before it reads the
  // name.
  EXPECT_EQ(FindEncoding("utf-9"), nullptr);
  EXPECT_EQ(FindEncoding(""), nullptr);
}

TEST(SniffCharset, FindsTheEncodingAsBrowsersDo) {
  // The 1100 blanks push the tag out of the stretch that is searched, so its row expects the
  // default and not koi8-r. The closing F0 byte starts a UTF-8 sequence that never continues,
  // which keeps the page from passing as valid UTF-8.
  const std::string meta_late = std::string(1100, ' ') + "<meta charset=koi8-r>\xF0";
  // The rows set the order of precedence: a byte-order mark beats the header, an override beats
  // header and meta tag, and the header beats the meta tag. An unknown label is passed over, so
  // with "bogus" in the header the meta tag decides. Without a usable label, valid UTF-8 is taken
  // as such and the rest as windows-1252.
  const struct {
    std::string page;
    const char* content_type;
    const char* override_label;
    const char* name;
    CharsetSource source;
  } cases[] = {
      {"\xEF\xBB\xBF<p>x", "text/html; charset=koi8-r", "", "utf-8", CharsetSource::ByteOrderMark},
      {"\xFF\xFEx\0", "", "", "utf-16le", CharsetSource::ByteOrderMark},
      {"\xFE\xFF\0x", "", "", "utf-16be", CharsetSource::ByteOrderMark},
      {"<meta charset=utf-8>\xC1", "text/html; charset=windows-1251", "koi8-r", "koi8-r", CharsetSource::Override},
      {"<meta charset=utf-8>\xC1", "text/html;charset=\"Windows-1251\"", "", "windows-1251", CharsetSource::Header},
      {"<meta charset=utf-8>", "text/html; charset=bogus", "", "utf-8", CharsetSource::Meta},
      {"<!-- <meta charset=koi8-r> --><META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=ISO-8859-2'>", "",
       "", "iso-8859-2", CharsetSource::Meta},
      {"<meta content=\"text/html; charset=koi8-r\">", "", "", "utf-8", CharsetSource::ValidUtf8},
      {"<head><title x='<meta charset=koi8-r>'>t</title><meta charset=\"gbk\">", "", "", "gbk", CharsetSource::Meta},
      {"<meta charset=utf-16>", "", "", "utf-8", CharsetSource::Meta},
      {"<meta charset=x-user-defined>", "", "", "windows-1252", CharsetSource::Meta},
      {meta_late, "", "", "windows-1252", CharsetSource::Default},
      {"plain caf\xC3\xA9", "", "", "utf-8", CharsetSource::ValidUtf8},
      {"plain caf\xE9", "", "", "windows-1252", CharsetSource::Default},
      {"plain caf\xE9", "", "nonsense", "windows-1252", CharsetSource::Default},
  };
  for (const auto& c : cases) {
    const PageCharset charset = SniffCharset(c.page, c.content_type, c.override_label);
    EXPECT_EQ(NameOf(charset), c.name) << c.page << " | " << c.content_type;
    EXPECT_EQ(charset.source, c.source) << c.page << " | " << c.content_type;
  }
}

TEST(DecodeToUtf8, ConvertsEveryCommonEncodingOfTheWeb) {
  const struct {
    const char* label;
    // Rows holding NUL bytes state their length, as a bare literal would end at the first NUL. In
    // the utf-16le row the last four bytes, 3D D8 00 DE, are the surrogate pair D83D DE00 and give
    // one character. In the utf-16be row D800 has no partner, so it becomes the replacement
    // character and decoding goes on with "i".
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"windows-1252", "\x63\x61\x66\xE9\x20\x80\x20\x89", "\x63\x61\x66\xC3\xA9\x20\xE2\x82\xAC\x20\xE2\x80\xB0"},
      {"iso-8859-2", "\x5A\x61\xBF\xF3\xB3\xE6\x20\x67\xEA\xB6\x6C\xB1",
       "\x5A\x61\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\x20\x67\xC4\x99\xC5\x9B\x6C\xC4\x85"},
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2\x2C\x20\xEC\xE8\xF0",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\x2C\x20\xD0\xBC\xD0\xB8\xD1\x80"},
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4\x2C\x20\xCD\xC9\xD2",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\x2C\x20\xD0\xBC\xD0\xB8\xD1\x80"},
      {"shift_jis", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9"},
      {"euc-jp", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xCB\xA5\xE5\xA1\xBC\xA5\xB9",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9"},
      {"gbk", "\xD6\xD0\xCE\xC4\xD0\xC2\xCE\xC5", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\xB0\xE9\x97\xBB"},
      {"gb18030", "\xD6\xD0\xCE\xC4\xD0\xC2\xCE\xC5", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\xB0\xE9\x97\xBB"},
      {"big5", "\xA4\xA4\xA4\xE5\xB7\x73\xBB\x44", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\xB0\xE8\x81\x9E"},
      {"euc-kr", "\xC7\xD1\xB1\xB9\xBE\xEE\x20\xB4\xBA\xBD\xBA",
       "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\x20\xEB\x89\xB4\xEC\x8A\xA4"},
      {"iso-2022-jp", "\x1B\x24\x42\x46\x7C\x4B\x5C\x38\x6C\x1B\x28\x42", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      // The five bytes windows-1252 leaves undefined are the C1 controls of the same value.
      {"windows-1252", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      // Undefined in ISO-8859-3, cut in Shift_JIS.
      {"iso-8859-3", "a\xA5z", "a\xEF\xBF\xBDz"},
      {"shift_jis", "a\x93", "a\xEF\xBF\xBD"},
      {"utf-16le", std::string("h\0i\0=\xD8\x00\xDE", 8), "hi\xF0\x9F\x98\x80"},
      {"utf-16be", std::string("\0h\xD8\0\0i", 6), "h\xEF\xBF\xBDi"},
      {"replacement", "anything", "\xEF\xBF\xBD"},
      // A page in UTF-8 passes byte for byte, even bytes that are not UTF-8.
      {"utf-8", "caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
  };
  for (const auto& c : cases) {
    const Encoding* encoding = FindEncoding(c.label);
    ASSERT_NE(encoding, nullptr) << c.label;
    // The charset is built by hand to keep sniffing out of these rows, so a failure points at the
    // lookup or the decoder.
    EXPECT_EQ(DecodeToUtf8(c.bytes, PageCharset{encoding, CharsetSource::Override, 0}), c.utf8) << c.label;
  }
  // The byte-order mark is left out.
  const std::string page = "\xEF\xBB\xBFok";
  EXPECT_EQ(DecodeToUtf8(page, SniffCharset(page, "")), "ok");
}

}  // namespace
