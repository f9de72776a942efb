#include "cli/headless_settings.h"

#include <cstdio>
#include <string>

HeadlessSettings::HeadlessSettings(SettingsPaths paths)
    : option_store_(CreatePlatformOptionStore()),
      storage_(collections, options, *option_store_, notice_, std::move(paths)) {}

void HeadlessSettings::StderrNotice::Show(const std::string& text) {
  // The message keeps its CR LF breaks for the message box; a terminal wants LF.
  std::string plain;
  for (const char ch : text) {
    if (ch != '\r') plain += ch;
  }
  std::fprintf(stderr, "tarvo: %s\n%s\n", kRecoveryCaption, plain.c_str());
}
