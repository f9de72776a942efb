/*
 * Checks VisibleText against a table of HTML snippets and the UTF-8 text expected for them. Unlike
 * a plain tag stripper, it must decode entities, separate blocks and line breaks with a blank, and
 * leave out comments, scripts and styles.
 */
#include "templates/visible_text.h"

#include <gtest/gtest.h>

namespace {

// Inline tags join their neighbours, so "Har<b>bour</b>" stays one word, while br and p part them.
TEST(VisibleText, ShowsWhatABrowserShows) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<a href=\"/x\">Harbour <b>bridge</b>\n   opens</a>", "Harbour bridge opens"},
      {"Har<b>bour</b>", "Harbour"},
      {"one<br>two<p>three</p>four", "one two three four"},
      {"  <i></i> padded  ", "padded"},
      {"Fish &amp; chips &lt;b&gt; &quot;q&quot; &#39;s&#39;", "Fish & chips <b> \"q\" 's'"},
      {"&eacute;t&eacute; &#233;&#xE9;&#XE9; &euro;", "\xC3\xA9t\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC"},
      // Browsers read a few names without their semicolon, and the longest name wins.
      {"&copy 2026 &notin; &notit;", "\xC2\xA9 2026 \xE2\x88\x89 \xC2\xACit;"},
      // References to nothing, to C1 controls and past Unicode.
      {"&#0; &#x80; &#x110000; &#xD800; &#99999999999;",
       "\xEF\xBF\xBD \xE2\x82\xAC \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&bogus; & &# &#x;", "&bogus; & &# &#x;"},
      {"a<!-- <b>hidden</b> -->b", "ab"},
      {"x<script>var s = '<b>no</b>';</script>y<STYLE>p{}</STYLE>z", "xyz"},
      {"a < b and c>d", "a < b and c>d"},
      {"cut <b", "cut"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
  };
  // The rows have no label, so the input itself is printed to tell which one failed.
  for (const auto& c : cases) EXPECT_EQ(VisibleText(c.html), c.text) << c.html;
}

}  // namespace
