/*
 * Keeps named text values in memory in first-write order and persists them as one INI-style
 * section. Load replaces the contents with what the file holds under that section, while Read and
 * Write touch memory only. Save writes the header and every pair to a temporary file beside the
 * target, then renames it into place.
 */
#include "platform/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kv {

namespace {

constexpr const char* kSection = "[Software\\Pellanor\\Kelvandor]";

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One line per value: a line break inside a value would start a new line of
// the file and could plant another setting, so it becomes a blank.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

std::string SettingsStore::DefaultPath() {
  std::string explicitPath = EnvOrEmpty("KELVANDOR_SETTINGS");
  if (!explicitPath.empty()) return explicitPath;
  std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
  // With HOME=/home/u and no XDG_CONFIG_HOME this gives /home/u/.config/kelvandor/settings.ini;
  // with neither set, the path is relative, under ./.config.
  if (config.empty()) {
    std::string home = EnvOrEmpty("HOME");
    config = (home.empty() ? std::string(".") : home) + "/.config";
  }
  return config + "/kelvandor/settings.ini";
}

void SettingsStore::Load() {
  // Cleared first, so a missing file leaves an empty store rather than old values.
  values_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  // Lines before any section header count as ours; lines under another
  // section, or without '=', are dropped.
  bool inOurSection = true;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      // The header must match exactly, letter case included; any other header stops reading until
      // ours appears again.
      inOurSection = line == kSection;
      continue;
    }
    if (!inOurSection) continue;
    size_t eq = line.find('=');
    // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c". Going through Write, a
    // repeated name keeps its first position and its last value.
    if (eq == std::string::npos || eq == 0) continue;
    Write(line.substr(0, eq), line.substr(eq + 1));
  }
}

std::optional<std::string> SettingsStore::Read(const std::string& name) const {
  for (const auto& [key, value] : values_) {
    if (key == name) return value;
  }
  return std::nullopt;
}

void SettingsStore::Write(const std::string& name, const std::string& value) {
  for (auto& [key, stored] : values_) {
    if (key == name) {
      stored = OneLine(value);
      return;
    }
  }
  // Names are flattened too, since each starts a line of the file.
  values_.emplace_back(OneLine(name), OneLine(value));
}

void SettingsStore::Save() const {
  namespace fs = std::filesystem;
  const fs::path target(path_);
  auto fail = [&](const std::string& reason) {
    throw std::runtime_error("Cannot write settings file \"" + path_ + "\": " + reason);
  };

  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) fail(ec.message());
  }

  std::string text = std::string(kSection) + "\n";
  for (const auto& [key, value] : values_) text += key + "=" + value + "\n";

  const std::string temp = path_ + ".tmp";
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) fail(std::strerror(errno));
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // errno is saved now because fflush and fclose may change it. A later failure replaces it only
  // when nothing failed before, so the first cause is reported.
  int savedErrno = errno;
  if (std::fflush(file) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());
    fail(std::strerror(savedErrno));
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    savedErrno = errno;
    std::remove(temp.c_str());
    fail(std::strerror(savedErrno));
  }
}

}  // namespace kv
