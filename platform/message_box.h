#pragma once
#include <string>

namespace kv {
// A modal message box; when no display can be opened the text goes to stderr.
void ShowMessageBox(const std::string& title, const std::string& text);
}  // namespace kv
