#pragma once
// The optional debug log: one line per call, each ending in CR LF, appended to
// a plain text file. Every line reaches the disk before the call returns, so
// the log is complete even when the process dies later.
#include <string>

namespace kv {

class DebugLogFile {
 public:
  // Logging is on only when `debugMode` is set and `noLog` is not.
  void Configure(bool debugMode, bool noLog, std::string path);
  bool Enabled() const { return enabled_; }
  const std::string& Path() const { return path_; }

  // Appends Text as one line. A file that cannot be written is reported once
  // on stderr; the game goes on without the log.
  void Write(const std::string& text);

 private:
  bool enabled_ = false;
  bool reported_ = false;
  std::string path_;
};

// Date and time for the session lines: "16.12.2026 08:30:00" (local time).
std::string LogDateTime();

}  // namespace kv
