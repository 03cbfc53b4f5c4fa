#pragma once
// File helpers: the game's texts use backslashes and ignore letter case in file
// names; this platform uses '/' and is case-sensitive.
#include <optional>
#include <string>
#include <vector>

namespace kv {

// Backslashes become '/'.
std::string NativePath(const std::string& gamePath);

// Resolves a path whose last component (and any folder components) may differ
// in letter case from what is on disk. Returns the existing path, or nullopt.
std::optional<std::string> FindPathNoCase(const std::string& path);
bool FileExistsNoCase(const std::string& path);    // a regular file
bool FolderExistsNoCase(const std::string& path);  // a folder
// Deletes the file found without regard to case; false when there is none.
bool DeleteFileNoCase(const std::string& path);

// Entries of a folder whose names end in `extension` (compared without regard
// to case, e.g. ".TK"), files and folders alike, in the order the file system
// returns them. An absent folder gives an empty list.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension);

// Reads a text file as lines (CR LF or LF). Throws std::runtime_error
// "Cannot open file \"<path>\"" when it cannot be opened.
std::vector<std::string> ReadLines(const std::string& path);

// Folder of the running program, ending in '/'.
std::string ExecutableDir();

// A private scratch folder: made with mkdtemp under $TMPDIR (or /tmp), mode
// 0700, removed with all its content when the object is destroyed.
class ScratchDir {
 public:
  ScratchDir();  // throws std::runtime_error when it cannot be made
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The folder, ending in '/'.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kv
