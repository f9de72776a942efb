// MergeHeadlines on lists of 1k to 1M headlines: the next check finds half of the old
// texts again, in another order, and as many new ones. Beside it, the same lists moved
// into headlines without any lookup: the floor of any merge. ns_per_headline should
// stay nearly flat from the smallest list to the largest.
//   build/native/tarvo_bench --benchmark_filter='^(merge|move)/' --benchmark_format=json | bench/ratios.py move
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/headline.h"
#include "engine/headline_bookkeeping.h"
#include "engine/site.h"

namespace {

std::string Story(std::size_t number) {
  return "<a href=\"/story/" + std::to_string(number) + ".html\">Headline number " + std::to_string(number) +
         " of the day</a>";
}

struct Lists {
  std::vector<Headline> old;
  std::vector<std::string> texts;
};

// Old headlines 0 .. n-1, every other one read; the new page holds n texts: every other
// old one and as many never seen, shuffled.
const Lists& ListsOf(std::size_t n) {
  static std::vector<std::pair<std::size_t, Lists>> made;
  for (const auto& [size, lists] : made) {
    if (size == n) return lists;
  }
  Lists lists;
  lists.old.reserve(n);
  for (std::size_t i = 0; i < n; ++i) lists.old.push_back(Headline{Story(i), false, i % 2 == 0});
  lists.texts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) lists.texts.push_back(Story(i % 2 == 0 ? i : n + i));
  std::mt19937 random(7);
  std::shuffle(lists.old.begin(), lists.old.end(), random);
  std::shuffle(lists.texts.begin(), lists.texts.end(), random);
  // The copies each run takes are made in list order, as a check builds its texts.
  return made.emplace_back(n, std::move(lists)).second;
}

void SetCounters(benchmark::State& state, std::size_t n) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  state.counters["ns_per_headline"] = benchmark::Counter(static_cast<double>(n) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

void BM_Merge(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Lists& lists = ListsOf(n);
  for (auto _ : state) {
    state.PauseTiming();
    Site site;
    site.Headlines = lists.old;
    std::vector<std::string> texts = lists.texts;
    state.ResumeTiming();
    MergeHeadlines(site, std::move(texts), 0);
    benchmark::DoNotOptimize(site.Headlines.data());
    state.PauseTiming();
    site.Headlines = {};
    state.ResumeTiming();
  }
  SetCounters(state, n);
}

// What a merge cannot avoid: the old list freed, the texts moved into a new one.
void BM_Move(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Lists& lists = ListsOf(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Headline> old = lists.old;
    std::vector<std::string> texts = lists.texts;
    state.ResumeTiming();
    std::vector<Headline> headlines;
    headlines.reserve(texts.size());
    for (std::string& text : texts) headlines.push_back(Headline{std::move(text), true, false});
    old = {};
    benchmark::DoNotOptimize(headlines.data());
    state.PauseTiming();
    headlines = {};
    state.ResumeTiming();
  }
  SetCounters(state, n);
}

}  // namespace

BENCHMARK(BM_Merge)->Name("merge")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Move)->Name("move")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
