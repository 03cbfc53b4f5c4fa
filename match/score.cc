#include "match/score.h"

#include <utility>

namespace kv {

void SortScoreLines(std::vector<std::string>& lines) {
  for (size_t k = lines.size(); k-- > 1;) {
    size_t m = k;
    for (size_t i = 0; i < k; ++i) {
      // std::string compares bytes as unsigned characters, as the scoreboard does.
      if (lines[i] < lines[m]) m = i;
    }
    std::swap(lines[k], lines[m]);
  }
}

}  // namespace kv
