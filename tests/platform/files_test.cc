/*
 * Tests the path helpers that find files, folders, deletions and listings without regard to case
 * on a case-sensitive file system, plus line reading, the program's own folder and the scratch
 * folder type. Each test builds its files inside a ScratchDir, so they are removed when it goes
 * out of scope. The tests that change TMPDIR or the working folder put them back afterwards, since
 * later tests in the same process read them.
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as given. The temporary stream closes the file at the end of
// the statement, so the file is on disk before the next line looks for it.
void Touch(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(Files, NativePathTurnsBackslashes) {
  EXPECT_EQ(NativePath("Music\\playlist.txt"), "Music/playlist.txt");
  // Only backslashes change; a trailing backslash becomes a trailing slash.
  EXPECT_EQ(NativePath("/tmp/a\\b\\"), "/tmp/a/b/");
}

TEST(Files, FindsEveryComponentWithoutRegardToCase) {
  ScratchDir dir;
  fs::create_directories(dir.Path() + "Game/Levels");
  Touch(dir.Path() + "Game/Graphics.DAT");
  Touch(dir.Path() + "Game/Levels/Desert.LEV");

  const std::string base = dir.Path();
  EXPECT_EQ(FindPathNoCase(base + "Game/Graphics.DAT"), base + "Game/Graphics.DAT");
  // The result is spelled as on disk, not as asked.
  EXPECT_EQ(FindPathNoCase(base + "Game/Graphics.dat"), base + "Game/Graphics.DAT");
  EXPECT_EQ(FindPathNoCase(base + "gAME/levels/DESERT.lev"), base + "Game/Levels/Desert.LEV");
  // A trailing slash in the query is kept in the result.
  EXPECT_EQ(FindPathNoCase(base + "game/LEVELS/"), base + "Game/Levels/");
  // "." and ".." are kept as written rather than collapsed, while the names around them still get
  // their on-disk spelling.
  EXPECT_EQ(FindPathNoCase(base + "game/./levels/../Graphics.dat"),
            base + "Game/./Levels/../Graphics.DAT");
  EXPECT_EQ(FindPathNoCase(base + "Game/Sounds.DAT"), std::nullopt);
  // A component that matches nothing gives nullopt, not a partial path; here that happens at the
  // first level.
  EXPECT_EQ(FindPathNoCase(base + "Gamex/Graphics.DAT"), std::nullopt);
  EXPECT_EQ(FindPathNoCase(""), std::nullopt);

  EXPECT_TRUE(FileExistsNoCase(base + "GAME/graphics.dat"));
  // A folder is not a file and a file is not a folder, whatever the case.
  EXPECT_FALSE(FileExistsNoCase(base + "game/levels"));
  EXPECT_TRUE(FolderExistsNoCase(base + "game/levels"));
  EXPECT_FALSE(FolderExistsNoCase(base + "game/graphics.dat"));

  // Relative paths resolve from the working folder.
  const fs::path old = fs::current_path();
  // The working folder is process-wide. EXPECT failures do not return, so the restore two lines
  // down still runs.
  fs::current_path(base);
  // A relative query gives a relative answer, not one prefixed with base.
  EXPECT_EQ(FindPathNoCase("GAME/levels/desert.lev"), "Game/Levels/Desert.LEV");
  fs::current_path(old);
}

TEST(Files, DeleteFileNoCase) {
  ScratchDir dir;
  Touch(dir.Path() + "menu.GIF");
  fs::create_directory(dir.Path() + "Folder");
  EXPECT_TRUE(DeleteFileNoCase(dir.Path() + "MENU.gif"));
  EXPECT_FALSE(fs::exists(dir.Path() + "menu.GIF"));
  // A second delete finds nothing to match and returns false.
  EXPECT_FALSE(DeleteFileNoCase(dir.Path() + "menu.GIF"));
  // A folder whose name matches is neither deleted nor reported as deleted.
  EXPECT_FALSE(DeleteFileNoCase(dir.Path() + "folder"));
  EXPECT_TRUE(fs::exists(dir.Path() + "Folder"));
}

TEST(Files, ListFolderFiltersByExtension) {
  ScratchDir dir;
  fs::create_directory(dir.Path() + "Levels");
  const std::string levels = dir.Path() + "Levels/";
  Touch(levels + "Desert.Night.LEV");
  Touch(levels + "arena.lev");
  Touch(levels + "readme.txt");
  Touch(levels + "LEV");
  fs::create_directory(levels + "Folder.LEV");

  // The folder is found regardless of case, and so is the extension ("arena.lev" against ".LEV").
  // A bare "LEV" has no dot and is left out, while the folder "Folder.LEV" is listed. Names come
  // back without their folder, in file system order, hence the sort.
  auto names = ListFolder(dir.Path() + "levels", ".LEV");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Desert.Night.LEV", "Folder.LEV", "arena.lev"}));

  // An empty extension lists all five entries, the folder included.
  EXPECT_EQ(ListFolder(levels, "").size(), 5u);
  EXPECT_TRUE(ListFolder(levels, ".TK").empty());
  // A missing folder gives an empty list rather than an exception.
  EXPECT_TRUE(ListFolder(dir.Path() + "Tanks", ".TK").empty());
}

TEST(Files, ReadLines) {
  ScratchDir dir;
  // Both CRLF and LF end a line, the empty line is kept, and a last line without a newline is
  // still returned.
  Touch(dir.Path() + "playlist.txt", "a.mod,First\r\nb.xm,Second\n\nlast");
  EXPECT_EQ(ReadLines(dir.Path() + "PLAYLIST.TXT"),
            (std::vector<std::string>{"a.mod,First", "b.xm,Second", "", "last"}));
  Touch(dir.Path() + "empty.txt", "");
  // An empty file gives no lines, not one empty line.
  EXPECT_TRUE(ReadLines(dir.Path() + "empty.txt").empty());

  const std::string missing = dir.Path() + "none.txt";
  try {
    ReadLines(missing);
    // Reached only if ReadLines did not throw.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\"");
  }
}

TEST(Files, ExecutableDirHoldsThisProgram) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::exists(dir + "files_test"));
}

TEST(Files, ScratchDirIsPrivateAndRemovedWithContent) {
  ScratchDir outside;
  Touch(outside.Path() + "keep.txt");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", outside.Path().c_str(), 1);

  std::string path;
  {
    ScratchDir dir;
    path = dir.Path();
    ASSERT_EQ(path.back(), '/');
    // rfind with position 0 is a starts-with test: the folder is made directly under TMPDIR.
    EXPECT_EQ(path.rfind(outside.Path() + "kelvandor-", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ScratchDir second;
    // Two scratch folders alive at once get different names.
    EXPECT_NE(second.Path(), path);

    fs::create_directories(path + "sub/deeper");
    Touch(path + "sub/deeper/music.mod");
    // A link out of the folder is removed, not followed.
    fs::create_directory_symlink(outside.Path(), path + "link");
  }
  // Both destructors have run by now, so the whole tree with its link is gone.
  EXPECT_FALSE(fs::exists(path));
  // The link was removed as a link, so the folder it pointed to keeps its file.
  EXPECT_TRUE(fs::exists(outside.Path() + "keep.txt"));

  if (oldTmp) {
    setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    // Unset rather than set to empty, so the environment is as it was.
    unsetenv("TMPDIR");
  }
}

TEST(Files, ScratchDirFailsLoudly) {
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", "/nonexistent/kelvandor-test", 1);
  // With TMPDIR under a missing folder, the constructor throws instead of handing out an unusable
  // path.
  EXPECT_THROW(ScratchDir(), std::runtime_error);
  if (oldTmp) {
    setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace kv
