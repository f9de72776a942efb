// The site list with 10,000 sites: filling it and sorting it by each column, beside the
// same list filled the same way with plain texts and sorted by text, in the same run.
//   list_view_bench [SITES] [ROUNDS]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/item_collections.h"
#include "shell/list_view.h"

namespace {

constexpr const char* kSiteColumns[] = {"Name", "Last Checked", "Headlines", "Unread Headlines", "News"};

// Reads the performance counter on either side of the work and scales the ticks by the counter's
// frequency per second: 25,000 ticks at 10,000,000 a second come out as 2.5 ms. The casts to
// double keep the fraction.
double Milliseconds(const std::function<void()>& work) {
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  work();
  ::QueryPerformanceCounter(&end);
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sorts its own copy, so the caller's rounds keep their order. The list must hold at least one
// value; an even count gives the upper of the two middle ones, so {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Sites of varied names, check times, headline counts and news, as a long list has.
void MakeSites(ItemCollections& collections, int count) {
  auto sites = collections.Sites();
  // A fixed seed repeats the same sites from run to run with the same C runtime, so timings of two
  // runs compare the same rows.
  std::srand(4711);
  for (int i = 0; i < count; ++i) {
    auto site = std::make_unique<Site>();
    site->Name = "Site " + std::to_string(std::rand() % 100000);
    // Minutes run from 10 to 59, so they have two digits without padding.
    site->LastChecked = "12/" + std::to_string(1 + std::rand() % 28) + "/2026 " + std::to_string(1 + std::rand() % 12) +
                        ":" + std::to_string(10 + std::rand() % 50) + ":00 PM";
    const int headlines = std::rand() % 30;
    // The last flag is true for h = 0, 3, 6 and so on: seven headlines get three of them.
    for (int h = 0; h < headlines; ++h) site->Headlines.push_back({"headline " + std::to_string(h), true, h % 3 == 0});
    site->News = "News of the day " + std::to_string(std::rand());
    sites->push_back(std::move(site));
  }
}

// The baseline's rows: plain text cells compared as text.
int CALLBACK CompareTexts(LPARAM first, LPARAM second, LPARAM) {
  // Each parameter is the address of a row's string, so the strings must stay in place while the
  // list can be sorted.
  return std::strcmp(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(second));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  ::InitCommonControls();
  // Created without WS_VISIBLE and never shown, so the timings leave out painting on the screen.
  HWND parent = ::CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
  ItemCollections collections;
  MakeSites(collections, count);
  // Filled completely before any row points into it, since growth could move the strings.
  std::vector<std::string> texts;
  for (const auto& site : *collections.Sites()) texts.push_back(site->Name);

  std::vector<double> fill, baseline_fill, baseline_sort;
  std::vector<std::vector<double>> sort(5);
  // Each round builds both lists anew, so a fill starts from an empty control and both lists meet
  // similar machine load.
  for (int round = 0; round < rounds; ++round) {
    ListView list;
    list.Create(0, WS_CHILD | LVS_REPORT | LVS_SHAREIMAGELISTS, 0, 0, 700, 500, parent, 1000, nullptr, nullptr);
    list.InsertColumns(kSiteColumns);
    fill.push_back(Milliseconds([&] { list.AddItems(*collections.Sites()); }));
    // The columns are sorted one after another in the same list, so each sort after the first
    // starts from the order the previous one left.
    for (int column = 0; column < 5; ++column) {
      sort[static_cast<std::size_t>(column)].push_back(Milliseconds([&] {
        auto sites = collections.Sites();
        list.Sort(column);
      }));
    }
    ::DestroyWindow(list.handle());

    ListView plain;
    plain.Create(0, WS_CHILD | LVS_REPORT, 0, 0, 700, 500, parent, 1001, nullptr, nullptr);
    plain.InsertColumns(kSiteColumns);
    // Announcing the item count lets the control reserve its memory at once, and redrawing stays
    // off during the loop, so mostly inserts and cell texts are timed.
    baseline_fill.push_back(Milliseconds([&] {
      ::SendMessageA(plain.handle(), LVM_SETITEMCOUNT, texts.size(), 0);
      ::SendMessageA(plain.handle(), WM_SETREDRAW, FALSE, 0);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        LVITEMA row{};
        row.mask = LVIF_TEXT | LVIF_PARAM;
        row.iItem = static_cast<int>(i);
        row.pszText = texts[i].data();
        row.lParam = reinterpret_cast<LPARAM>(texts[i].c_str());
        const int index = plain.InsertItem(row);
        // Column 0 got its text with the insert; the other four repeat it, so a plain row fills as
        // many columns as the header has.
        for (int column = 1; column < 5; ++column) plain.SetItemText(index, column, texts[i].c_str());
      }
      ::SendMessageA(plain.handle(), WM_SETREDRAW, TRUE, 0);
    }));
    baseline_sort.push_back(Milliseconds([&] { plain.SortItems(&CompareTexts, 0); }));
    ::DestroyWindow(plain.handle());
  }

  std::printf("%d sites, median of %d rounds\n", count, rounds);
  std::printf("%-34s %9.2f ms\n", "baseline: fill with plain texts", Median(baseline_fill));
  std::printf("%-34s %9.2f ms\n", "baseline: sort plain texts", Median(baseline_sort));
  std::printf("%-34s %9.2f ms  %5.2fx the plain fill\n", "fill with sites", Median(fill),
              Median(fill) / Median(baseline_fill));
  static const char* kColumns[] = {"Name", "Last Checked", "Headlines", "Unread Headlines", "News"};
  for (int column = 0; column < 5; ++column) {
    const double median = Median(sort[static_cast<std::size_t>(column)]);
    // The ratio divides two medians, not the times of one round: 30 ms against 20 ms prints 1.50x.
    // The width of 26 after "sort by " lines up with the 34 used above.
    std::printf("sort by %-26s %9.2f ms  %5.2fx the plain sort\n", kColumns[column], median,
                median / Median(baseline_sort));
  }
  return 0;
}
