/*
 * Writes the optional debug log one line at a time and formats the local time stamp used on
 * session lines. Write checks every stdio step and folds all failures into one flag. A failed
 * open, short write, flush or close is therefore reported on stderr at most once per log object.
 */
#include "app/debug_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kv {

void DebugLogFile::Configure(bool debugMode, bool noLog, std::string path) {
  enabled_ = debugMode && !noLog;
  path_ = std::move(path);
}

void DebugLogFile::Write(const std::string& text) {
  if (!enabled_) return;
  // Opened, appended and closed per line: nothing is held between calls.
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fwrite("\r\n", 1, 2, f) == 2;
    // The flush and close still run after a failed write, so an opened handle is always closed.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok && !reported_) {
    reported_ = true;
    std::fprintf(stderr, "Cannot write the debug log \"%s\": %s\n", path_.c_str(), std::strerror(errno));
  }
}

std::string LogDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local);
  return buf;
}

}  // namespace kv
