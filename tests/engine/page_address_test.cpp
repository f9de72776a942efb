#include <gtest/gtest.h>

#include <string>

#include "engine/site.h"
#include "tests/support/scripted_http_server.h"

// A check resolves the page's links against the address it finally read the page from,
// after redirects, never against the Data URL that led there.
TEST(PageAddress, AddressReferencesResolveAgainstThePageAfterItsRedirects) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve(
      "/moved",
      HttpScript().Head(301, "Moved Permanently", {{"Location", "/news/today.html"}, {"Content-Length", "0"}}).Close());
  server.Serve("/news/today.html", HttpScript::Page("<li><a href=\"story-1.html\">One</a></li>"
                                                    "<li><a href=\"javascript:alert(1)\">Two</a></li>"));
  Site site;
  site.DataUrl = server.Url("/moved");
  site.Template = "<li><a href=\"%i\">%i</a></li>%s<li><a href=\"%i\">%i</a></li>";
  site.HeadlineTemplate = "<a href=\"%u1%\">%n2%</a>";
  site.InternalNewsTemplate = "%u1%";
  site.Run();

  ASSERT_EQ(site.Headlines.size(), 2u);
  EXPECT_EQ(site.Headlines[0].Text, "<a href=\"" + server.Url("/news/story-1.html") + "\">One</a>");
  EXPECT_EQ(site.Headlines[1].Text, "<a href=\"\">Two</a>");
  EXPECT_EQ(site.News, server.Url("/news/story-1.html"));
  EXPECT_EQ(site.Fetcher.PageAddress, server.Url("/news/today.html"));
}
