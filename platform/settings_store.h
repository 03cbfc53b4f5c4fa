#pragma once
// Persistent named text values: `name=value` lines under the section
// [Software\Pellanor\Kelvandor] of a small settings file. The file is written
// to a temporary file and renamed, so a crash never leaves half a file.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class SettingsStore {
 public:
  explicit SettingsStore(std::string path);
  // $KELVANDOR_SETTINGS, else $XDG_CONFIG_HOME/kelvandor/settings.ini, else
  // ~/.config/kelvandor/settings.ini.
  static std::string DefaultPath();

  // Reads the file. A missing, unreadable or damaged file gives an empty store
  // (every value then takes its default); never throws.
  void Load();
  std::optional<std::string> Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& value);
  // Writes the file, creating its folder. Throws std::runtime_error with a
  // readable reason when it cannot be written.
  void Save() const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::string>> values_;  // in write order
};

}  // namespace kv
