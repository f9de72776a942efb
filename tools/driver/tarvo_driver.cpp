// Drives the running program's main window from outside, for the GUI demo and the
// screenshots:
//
//   tarvo_driver [--timeout=MS] [--class=NAME] [--title=TEXT] ACTION...
//
// It waits up to MS milliseconds (default 30000) for a top-level window of class NAME
// (default "Tarvo") and, when given, title TEXT, then performs the actions in order:
//
//   cmd:N          post WM_COMMAND N
//   key:KEYS       bring the window to the front and type KEYS with SendInput: a key
//                  with optional modifiers, "alt+f", "ctrl+shift+s", "esc", "f1", "down"
//   mouse:X,Y      put the cursor on point X,Y of the window's client area
//   wait:MS        sleep
//   show           show the window and bring it to the front
//   place:X,Y,W,H  move and size the window (screen coordinates)
//   text:ID=TEXT   set the text of control ID in the dialog the program shows now
//   click:ID       press button ID of that dialog
//   rect           print the window's rectangle as "X Y W H"
//   menu           wait (up to the time-out) until one of the program's menus is open
//   tip            wait until one of the program's tool tips shows
//   probe          print what the window shows and runs with (window_probe.h)
//
// Exit code: 0 when the window was found and every action done, 1 when no window came,
// 2 for a usage error, 3 when the window went away or a menu or tool tip never showed.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_probe.h"

namespace {

struct Action {
  std::string verb;
  std::string argument;
};

struct Key {
  WORD code = 0;
  bool extended = false;
};

bool ParseNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

// Comma-separated whole numbers, exactly |count| of them.
bool ParseNumbers(const std::string& text, std::size_t count, std::vector<long>& values) {
  values.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    long value = 0;
    if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), value)) {
      return false;
    }
    values.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values.size() == count;
}

bool KeyOfName(std::string name, Key& key) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    key.code = static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
    return true;
  }
  struct Named {
    const char* name;
    WORD code;
    bool extended;
  };
  static const Named kNames[] = {
      {"alt", VK_MENU, false},     {"ctrl", VK_CONTROL, false}, {"shift", VK_SHIFT, false},
      {"esc", VK_ESCAPE, false},   {"enter", VK_RETURN, false}, {"tab", VK_TAB, false},
      {"space", VK_SPACE, false},  {"up", VK_UP, true},         {"down", VK_DOWN, true},
      {"left", VK_LEFT, true},     {"right", VK_RIGHT, true},   {"home", VK_HOME, true},
      {"end", VK_END, true},       {"delete", VK_DELETE, true}, {"apps", VK_APPS, true},
  };
  for (const Named& named : kNames) {
    if (name == named.name) {
      key.code = named.code;
      key.extended = named.extended;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == 'f') {
    long number = 0;
    if (ParseNumber(name.substr(1), number) && number >= 1 && number <= 12) {
      key.code = static_cast<WORD>(VK_F1 + number - 1);
      return true;
    }
  }
  return false;
}

// "alt+f": every part but the last is held while the last is pressed.
bool ParseKeys(const std::string& chord, std::vector<Key>& keys) {
  keys.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = chord.find('+', start);
    Key key;
    if (!KeyOfName(chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start), key))
      return false;
    keys.push_back(key);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return !keys.empty();
}

INPUT KeyInput(const Key& key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key.code;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key.code, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

void BringToFront(HWND window) {
  // Keys go to the foreground window: give the switch a moment to arrive.
  for (int attempt = 0; attempt < 20; ++attempt) {
    ::SetForegroundWindow(window);
    if (::GetForegroundWindow() == window) return;
    ::Sleep(25);
  }
}

bool SendKeys(HWND window, const std::vector<Key>& keys) {
  BringToFront(window);
  std::vector<INPUT> inputs;
  for (const Key& key : keys) inputs.push_back(KeyInput(key, false));
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) inputs.push_back(KeyInput(*key, true));
  return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Absolute mouse input is in 1/65536 of the screen; rounding up maps back to the pixel.
LONG Normalized(long pixel, int screen_size) {
  return static_cast<LONG>((pixel * 65536L + screen_size - 1) / screen_size);
}

bool MoveMouse(HWND window, long x, long y) {
  POINT at{static_cast<LONG>(x), static_cast<LONG>(y)};
  if (!::ClientToScreen(window, &at)) return false;
  ::SetCursorPos(at.x, at.y);
  // A real move as well, so that the control under the cursor hears of it (tool tips).
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = Normalized(at.x, ::GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = Normalized(at.y, ::GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return ::SendInput(1, &input, sizeof(INPUT)) == 1;
}

struct VisibleSearch {
  const char* class_name;
  DWORD process;
  bool found;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<VisibleSearch*>(data);
  char name[64] = {};
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == search->process && ::IsWindowVisible(window) && ::GetClassNameA(window, name, sizeof name) > 0 &&
      lstrcmpiA(name, search->class_name) == 0) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// Waits for a visible top-level window of |class_name| that belongs to |window|'s process.
bool WaitForVisible(HWND window, const char* class_name, DWORD timeout) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  const DWORD start = ::GetTickCount();
  while (true) {
    VisibleSearch search{class_name, process, false};
    ::EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
    if (search.found) return true;
    if (::GetTickCount() - start >= timeout) return false;
    ::Sleep(20);
  }
}

int Usage(const char* why) {
  std::fprintf(stderr, "tarvo_driver: %s\n", why);
  std::fprintf(
      stderr,
      "usage: tarvo_driver [--timeout=MS] [--class=NAME] [--title=TEXT] ACTION...\n"
      "actions: cmd:N key:KEYS mouse:X,Y wait:MS show place:X,Y,W,H rect menu tip probe text:ID=TEXT click:ID\n");
  return 2;
}

}  // namespace

// The visible, enabled dialog of |window|'s thread, waited for up to |timeout| ms.
HWND WaitForDialog(HWND window, DWORD timeout) {
  struct Search {
    HWND found = nullptr;
  } search;
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  const DWORD start = ::GetTickCount();
  for (;;) {
    ::EnumThreadWindows(
        thread,
        [](HWND candidate, LPARAM data) -> BOOL {
          char name[16] = {};
          ::GetClassNameA(candidate, name, sizeof name);
          if (lstrcmpA(name, "#32770") != 0 || !::IsWindowVisible(candidate) || !::IsWindowEnabled(candidate)) {
            return TRUE;
          }
          reinterpret_cast<Search*>(data)->found = candidate;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || ::GetTickCount() - start >= timeout) return search.found;
    ::Sleep(50);
  }
}

int main(int argc, char** argv) {
  DWORD timeout = 30000;
  std::string class_name = "Tarvo";
  std::string title;
  bool has_title = false;
  std::vector<Action> actions;

  // Everything is checked before the window is looked for, so a typo acts on nothing.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    long number = 0;
    std::vector<long> numbers;
    std::vector<Key> keys;
    if (arg.rfind("--timeout=", 0) == 0) {
      if (!ParseNumber(arg.substr(10), number) || number < 0) return Usage("bad --timeout");
      timeout = static_cast<DWORD>(number);
      continue;
    }
    if (arg.rfind("--class=", 0) == 0) {
      class_name = arg.substr(8);
      continue;
    }
    if (arg.rfind("--title=", 0) == 0) {
      title = arg.substr(8);
      has_title = true;
      continue;
    }
    const std::size_t colon = arg.find(':');
    Action action{arg.substr(0, colon), colon == std::string::npos ? "" : arg.substr(colon + 1)};
    const std::string& verb = action.verb;
    const bool ok = (verb == "cmd" && ParseNumber(action.argument, number) && number > 0 && number <= 0xFFFF) ||
                    (verb == "key" && ParseKeys(action.argument, keys)) ||
                    (verb == "mouse" && ParseNumbers(action.argument, 2, numbers)) ||
                    (verb == "wait" && ParseNumber(action.argument, number) && number >= 0) ||
                    (verb == "place" && ParseNumbers(action.argument, 4, numbers)) ||
                    ((verb == "show" || verb == "rect" || verb == "menu" || verb == "tip" || verb == "probe") &&
                     colon == std::string::npos) ||
                    (verb == "text" && action.argument.find('=') != std::string::npos) ||
                    (verb == "click" && ParseNumber(action.argument, number));
    if (!ok) return Usage(("bad action '" + arg + "'").c_str());
    actions.push_back(action);
  }
  if (actions.empty()) return Usage("no action");

  HWND window = nullptr;
  const DWORD start = ::GetTickCount();
  while ((window = ::FindWindowA(class_name.c_str(), has_title ? title.c_str() : nullptr)) == nullptr) {
    if (::GetTickCount() - start >= timeout) {
      std::fprintf(stderr, "tarvo_driver: no window of class '%s' after %lu ms\n", class_name.c_str(),
                   static_cast<unsigned long>(timeout));
      return 1;
    }
    ::Sleep(50);
  }

  for (const Action& action : actions) {
    if (!::IsWindow(window)) {
      std::fprintf(stderr, "tarvo_driver: the window went away before '%s'\n", action.verb.c_str());
      return 3;
    }
    long number = 0;
    std::vector<long> numbers;
    std::vector<Key> keys;
    if (action.verb == "cmd") {
      ParseNumber(action.argument, number);
      ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(number), 0), 0);
    } else if (action.verb == "key") {
      ParseKeys(action.argument, keys);
      if (!SendKeys(window, keys))
        std::fprintf(stderr, "tarvo_driver: SendInput failed for '%s'\n", action.argument.c_str());
    } else if (action.verb == "mouse") {
      ParseNumbers(action.argument, 2, numbers);
      if (!MoveMouse(window, numbers[0], numbers[1])) std::fprintf(stderr, "tarvo_driver: the mouse did not move\n");
    } else if (action.verb == "wait") {
      ParseNumber(action.argument, number);
      ::Sleep(static_cast<DWORD>(number));
    } else if (action.verb == "show") {
      ::ShowWindow(window, SW_SHOW);
      BringToFront(window);
    } else if (action.verb == "place") {
      ParseNumbers(action.argument, 4, numbers);
      ::SetWindowPos(window, nullptr, static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                     static_cast<int>(numbers[2]), static_cast<int>(numbers[3]), SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (action.verb == "rect") {
      RECT rect{};
      ::GetWindowRect(window, &rect);
      std::printf("%ld %ld %ld %ld\n", static_cast<long>(rect.left), static_cast<long>(rect.top),
                  static_cast<long>(rect.right - rect.left), static_cast<long>(rect.bottom - rect.top));
      std::fflush(stdout);
    } else if (action.verb == "probe") {
      // The window exists from the start of its creation, and is shown at its end: the
      // probe waits for that, so that it never reads a half-made window.
      while (!::IsWindowVisible(window) && ::GetTickCount() - start < timeout) ::Sleep(20);
      if (!PrintWindowProbe(window)) {
        std::fprintf(stderr, "tarvo_driver: the program's process cannot be read\n");
        return 3;
      }
    } else if (action.verb == "text" || action.verb == "click") {
      // A control of the dialog the program shows now (a property dialog or a chooser).
      HWND dialog = WaitForDialog(window, timeout);
      if (dialog == nullptr) {
        std::fprintf(stderr, "tarvo_driver: no dialog showed within %lu ms\n", static_cast<unsigned long>(timeout));
        return 3;
      }
      if (action.verb == "text") {
        const std::size_t equals = action.argument.find('=');
        ParseNumber(action.argument.substr(0, equals), number);
        ::SetDlgItemTextA(dialog, static_cast<int>(number), action.argument.substr(equals + 1).c_str());
      } else {
        ParseNumber(action.argument, number);
        ::PostMessageA(::GetDlgItem(dialog, static_cast<int>(number)), BM_CLICK, 0, 0);
      }
    } else if (action.verb == "menu" || action.verb == "tip") {
      const char* wanted = action.verb == "menu" ? "#32768" : "tooltips_class32";
      if (!WaitForVisible(window, wanted, timeout)) {
        std::fprintf(stderr, "tarvo_driver: no %s showed within %lu ms\n", action.verb == "menu" ? "menu" : "tool tip",
                     static_cast<unsigned long>(timeout));
        return 3;
      }
    }
  }
  return 0;
}
