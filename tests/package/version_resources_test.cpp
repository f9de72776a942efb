/*
 * Reads the version resources of the built programs through the Windows version functions and
 * compares them with the version the build passes in. ReadVersion loads the raw block and its
 * fixed part, and Text then looks up single strings in that block. The last test checks the about
 * text in the test program's own resources.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"

namespace {

// The build names the programs by their Unix paths; Wine reaches them through drive Z:.
std::string WindowsPath(std::string path) {
  // "/build/tarvo.exe" becomes "Z:\build\tarvo.exe"; a path that doesn't start with a slash is
  // returned unchanged.
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

// Read turns true only after the block was loaded and its fixed part copied, so check it before
// trusting Fixed.
struct VersionRecord {
  bool Read = false;
  VS_FIXEDFILEINFO Fixed{};
  std::vector<char> Data;

  std::string Text(const char* name) const {
    // The hex digits pick one string table by language and code page. Strings stored under another
    // table come back as "<missing>".
    const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(Data.data(), key.c_str(), &value, &length) || value == nullptr) return "<missing>";
    // The pointer leads into Data, so the text is copied to stay valid without the record.
    return std::string(static_cast<const char*>(value));
  }
};

VersionRecord ReadVersion(const std::string& program) {
  VersionRecord record;
  const std::string path = WindowsPath(program);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return record;
  record.Data.resize(size);
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, record.Data.data())) return record;
  void* fixed = nullptr;
  UINT length = 0;
  // The root path "\" asks for the fixed part. Its length is checked before the copy, so a short
  // block isn't read past its end.
  if (!::VerQueryValueA(record.Data.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) return record;
  record.Fixed = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  record.Read = true;
  return record;
}

std::string Dotted(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
         std::to_string(LOWORD(low));
}

struct Program {
  const char* Path;
  const char* FileName;
};

}  // namespace

// Explorer, Apps & features and the installer read these; they agree with --version.
TEST(VersionResources, EveryProgramNamesTheProductTheMakerItselfAndTheOneVersion) {
  std::vector<Program> programs = {{TARVO_PROGRAM, "tarvo.exe"}};
#ifdef TARVO_CMD_PROGRAM
  programs.push_back({TARVO_CMD_PROGRAM, "tarvo-cmd.exe"});
#endif
  for (const Program& program : programs) {
    SCOPED_TRACE(program.FileName);
    const VersionRecord record = ReadVersion(program.Path);
    ASSERT_TRUE(record.Read) << "no version record in " << program.Path;
    EXPECT_EQ(record.Fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(Dotted(record.Fixed.dwFileVersionMS, record.Fixed.dwFileVersionLS), TARVO_VERSION ".0");
    EXPECT_EQ(Dotted(record.Fixed.dwProductVersionMS, record.Fixed.dwProductVersionLS), TARVO_VERSION ".0");
    EXPECT_EQ(record.Fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(record.Text("FileVersion"), TARVO_VERSION);
    EXPECT_EQ(record.Text("ProductVersion"), TARVO_VERSION);
    EXPECT_EQ(record.Text("ProductName"), "Tarvo Brindlewick");
    EXPECT_EQ(record.Text("CompanyName"), "Melvorin");
    EXPECT_EQ(record.Text("OriginalFilename"), program.FileName);
    const std::string description = record.Text("FileDescription");
    EXPECT_NE(description, "<missing>");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(description.rfind("Tarvo Brindlewick ", 0), 0u) << description;
  }
}

TEST(VersionResources, TheAboutBoxNamesTheSameVersionWithoutItsLastPart) {
  // A fixed number on purpose of the check: raising the version means changing this line too.
  EXPECT_STREQ(TARVO_VERSION, "1.3.0");
  char text[1024] = {};
  ASSERT_GT(::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUT_TEXT, text, sizeof text), 0);
  const std::string version = TARVO_VERSION;
  // Cuts at the last dot, so "1.3.0" is looked for as " Version 1.3." in the text.
  const std::string shown = " Version " + version.substr(0, version.rfind('.')) + ".";
  EXPECT_NE(std::string(text).find(shown), std::string::npos) << text;
}
