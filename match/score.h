#pragma once
// The scoreboard's order.
#include <string>
#include <vector>

namespace kv {

// Selection sort into descending order of plain character codes (first
// difference decides, a prefix is smaller). Lines "frags name" therefore sort
// by their text, not their numbers: "9 x" comes before "10 y".
void SortScoreLines(std::vector<std::string>& lines);

}  // namespace kv
