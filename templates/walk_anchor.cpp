/*
 * Collects the places before |end| where a piece could start, going backwards, then searches them
 * by halving for the shortest piece whose first place in the page ends after |previous|.
 */
#include "templates/walk_anchor.h"

#include <vector>

#include "templates/substring_search.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kReach = 8192;

}  // namespace

bool Writable(std::string_view piece) {
  for (std::size_t at = piece.find('%'); at != npos; at = piece.find('%', at + 1)) {
    if (at + 1 == piece.size() || piece[at + 1] == 'i' || piece[at + 1] == 's') return false;
  }
  return true;
}

std::optional<std::string> WalkAnchor(std::string_view page, std::size_t end, std::size_t previous, char cut) {
  std::vector<std::size_t> cuts;  // nearest first
  // Limits how far back a piece may start, without going below zero on a short |end|.
  const std::size_t floor = end > kReach ? end - kReach : 0;
  for (std::size_t lt = end == 0 ? npos : page.rfind(cut, end - 1); lt != npos && lt >= floor;
       lt = lt == 0 ? npos : page.rfind(cut, lt - 1)) {
    if (Writable(page.substr(lt, end - lt))) cuts.push_back(lt);
  }
  // A longer piece stands in fewer places, so the first good cut is found by halving.
  const auto good = [&](std::size_t lt) {
    const std::string_view piece = page.substr(lt, end - lt);
    return FindSubstring(page, piece, 0) + piece.size() > previous;
  };
  // The farthest cut gives the longest piece. If that one fails, every shorter one does; if it
  // holds, the halving below is sure to end on a good cut.
  if (cuts.empty() || !good(cuts.back())) return std::nullopt;
  std::size_t low = 0;
  std::size_t high = cuts.size() - 1;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (good(cuts[mid])) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return std::string(page.substr(cuts[low], end - cuts[low]));
}
