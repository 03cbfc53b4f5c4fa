/*
 * Maps the game's backslash-separated, case-insensitive file names onto a case-sensitive file
 * system. FindPathNoCase does the matching: it tries the path as written, then walks it component
 * by component and swaps each missing component for a same-name entry found by a case-insensitive
 * scan of its folder. The existence, delete, listing and reading helpers all resolve through it
 * first and then act on the path it returns. ScratchDir owns a folder made with mkdtemp and
 * removes it with the object.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/text.h"

namespace kv {

namespace {

// Any kind of entry counts. stat follows symbolic links, so a link whose target is missing counts
// as absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Splits at '/', keeping empty components out.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop runs while start <= size so a last component without a '/' after it is still taken.
  // For "a//b/", start goes 0, 2, 3, 5, 6 and only "a" and "b" are kept.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The entry of `folder` whose name equals `name` without regard to case. When
// several differ only in case, the smallest name wins so the choice is stable.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name) {
  // An empty folder means the current directory, as for the first component of a relative path.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (SameText(candidate, name) && (!best || candidate < *best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (suffix.size() > text.size()) return false;
  return SameText(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

}  // namespace

std::string NativePath(const std::string& gamePath) {
  std::string out = gamePath;
  // Only the separators change; letter case is left for FindPathNoCase to settle.
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::optional<std::string> FindPathNoCase(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // A path that exists exactly as written comes back unchanged, with no folder scans.
  if (Exists(path)) return path;

  const bool absolute = path.front() == '/';
  const bool trailingSlash = path.size() > 1 && path.back() == '/';
  // An absolute path is rebuilt from "/", a relative one from "", so the first scan reads the
  // current directory.
  std::string current = absolute ? "/" : "";
  for (const std::string& part : SplitPath(path)) {
    std::string next = current + part;
    // "." and ".." are kept as written, and so is any component that exists as written, so a
    // folder is scanned only where the exact name is missing. For "Data/MAPS/x.tk" with only
    // "data/maps/X.TK" on disk, each of the three components is found by a scan.
    if (part != "." && part != ".." && !Exists(next)) {
      auto match = MatchInFolder(current, part);
      if (!match) return std::nullopt;
      next = current + *match;
    }
    // Each kept component gets a '/' so the next one can be appended.
    current = next + "/";
  }
  // The last '/' is dropped unless the input ended in one or the result is just "/".
  if (!trailingSlash && current.size() > 1) current.pop_back();
  // "." and ".." components were never checked, so the assembled path is tested once more.
  if (!Exists(current)) return std::nullopt;
  return current;
}

bool FileExistsNoCase(const std::string& path) {
  auto found = FindPathNoCase(path);
  if (!found) return false;
  struct stat st {};
  return ::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExistsNoCase(const std::string& path) {
  auto found = FindPathNoCase(path);
  if (!found) return false;
  struct stat st {};
  return ::stat(found->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFileNoCase(const std::string& path) {
  auto found = FindPathNoCase(path);
  if (!found) return false;
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is unlinked rather than its target, and a
  // folder is refused.
  if (::lstat(found->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(found->c_str()) == 0;
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  auto found = FindPathNoCase(folder);
  if (!found) return names;
  DIR* dir = ::opendir(found->c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (EndsWithNoCase(name, extension)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

std::vector<std::string> ReadLines(const std::string& path) {
  auto found = FindPathNoCase(path);
  std::ifstream in;
  // Binary mode keeps CR bytes, and the loop strips them itself, so CR LF and LF files give the
  // same lines.
  if (found) in.open(*found, std::ios::binary);
  if (!found || !in) throw std::runtime_error("Cannot open file \"" + path + "\"");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ExecutableDir() {
  std::error_code ec;
  // This is the Linux link to the running program. When it cannot be read, "./" is returned.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  // A trailing '/' on TMPDIR is removed so the pattern has no "//".
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  // mkdtemp replaces the trailing six X characters with a unique suffix and creates the folder.
  std::string pattern = base + "/kelvandor-XXXXXX";
  // mkdtemp writes into its argument, so it gets a mutable copy ending in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("Cannot create scratch folder under \"" + base +
                             "\": " + std::strerror(errno));
  }
  path_ = buffer.data();
  ::chmod(path_.c_str(), 0700);
  // The trailing '/' lets callers append file names directly.
  path_ += '/';
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);  // does not follow symbolic links
}

}  // namespace kv
