// The crash test's child: saves numbered states one after another, announcing each
// number on standard output before its save begins, until it is killed. It ends at the
// first save that fails, unless told to go on (another saver in the same folder may
// hold the settings file open for its backup copy, which Windows will not rename over).
//   tarvo_crash_saver FOLDER FIRST_STATE [--go-on]

#include <chrono>
#include <cstdio>
#include <string>

#include "crash_state.h"
#include "persistence/file_option_store.h"
#include "persistence/recovery_notice.h"
#include "persistence/settings_storage.h"

namespace {

class NoNotice : public RecoveryNotice {
 public:
  void Show(const std::string&) override {}
  void ShowDamaged(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "--go-on")) {
    std::fputs("usage: tarvo_crash_saver FOLDER FIRST_STATE [--go-on]\n", stderr);
    return 2;
  }
  const bool go_on = argc == 4;
  const std::string folder = argv[1];
  const long long first = std::stoll(argv[2]);
  ItemCollections collections;
  Options options;
  FileOptionStore option_store(folder + "/options.ini");
  NoNotice notice;
  SettingsStorage storage(collections, options, option_store, notice, SettingsPaths::InFolder(folder));
  // Bounded, in case the test that should kill it is gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (long long state = first; state < first + 100000 && std::chrono::steady_clock::now() < deadline; ++state) {
    persistence_test::BuildCrashState(state, collections, options);
    std::printf("%lld\n", state);
    std::fflush(stdout);
    if (!storage.Save() && !go_on) return 1;
  }
  return 0;
}
