#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "persistence/settings_writer.h"
#include "tests/persistence/persistence_fixtures.h"
#include "tests/support/scripted_http_server.h"

using persistence_test::Contents;
using persistence_test::Store;
using persistence_test::TestFolder;

namespace {

std::string ProgramPath() {
  std::string path = TARVO_PROGRAM;
  // The build names it by its Unix path; Wine reaches that through drive Z:.
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

// Runs the program in |folder| and waits for it to end; its exit code, or -1.
int RunProgram(const std::string& folder, const std::string& arguments) {
  std::string command_line = "\"" + ProgramPath() + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  // Bounded only so that a broken program cannot hang the suite.
  const DWORD waited = ::WaitForSingleObject(process.hProcess, 120000);
  DWORD code = static_cast<DWORD>(-1);
  if (waited == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
  } else {
    ::TerminateProcess(process.hProcess, 99);
  }
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

TEST(Program, ASilentRunChecksEverySiteWritesTheDocumentSavesAndEnds) {
  ScriptedHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.Serve("/alpha", HttpScript::Page("<li>Alpha one</li><li>Alpha two</li>"));
  server.Serve("/bravo", HttpScript::Page("<li>Bravo one</li>", 503));
  TestFolder folder;
  ItemCollections items;
  for (const auto& [name, path] : {std::pair{"Bravo", "/bravo"}, std::pair{"Alpha", "/alpha"}}) {
    Site& site = items.AddSite();
    site.Name = name;
    site.DataUrl = server.Url(path);
    site.Template = "<li>%i</li>%s<li>%i</li>";
    site.HeadlineTemplate = "%1%";
    site.Headlines = {{"kept while down", false, true}};
  }
  DocumentTemplate& style = items.AddTemplate();
  style.section(DocumentTemplate::Heading) = "<ul>";
  style.section(DocumentTemplate::SiteHeading) = "<li>%t:";
  style.section(DocumentTemplate::NewHeadline) = " +%h";
  style.section(DocumentTemplate::OldHeadline) = " -%h";
  style.section(DocumentTemplate::Closing) = "</ul>";
  items.AddOutputFile();  // "news.html" in the current directory
  Store(folder.File("tarvo.cfg"), WriteSettingsFile(items));

  EXPECT_EQ(RunProgram(folder.path(), "/S"), 0);
  EXPECT_EQ(server.Requests().size(), 2u);
  // The answer that was no page kept its site's headlines.
  EXPECT_EQ(Contents(folder.File("news.html")), "<ul><li>Alpha: +Alpha one +Alpha two<li>Bravo: -kept while down</ul>");
  const std::string saved = Contents(folder.File("tarvo.cfg"));
  EXPECT_NE(saved.find("Alpha two"), std::string::npos);
  EXPECT_NE(saved.find("kept while down"), std::string::npos);
  EXPECT_EQ(Contents(folder.File("tarvo-bak.cfg")), "<missing>");
}
