/*
 * Exercises the settings store. Write keeps name/value pairs in first-write order. Save writes
 * them under one section header and creates the parent folders. Load rebuilds the pairs from a
 * file and tolerates damage. DefaultPath picks a location from environment variables. Local
 * helpers read and write raw files, and EnvGuard restores the environment variables a test
 * changes. A failed save surfaces as std::runtime_error carrying the path and the system reason.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"

namespace kv {
namespace {

// Reads the whole file in binary, so CR bytes and embedded zeros reach the comparison unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps CR and NUL bytes as given. The temporary stream closes at the end of the
  // statement, so the file is complete before the store reads it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsStore, SaveWritesSectionAndValuesInWriteOrderAndLoadsBack) {
  ScratchDir dir;
  const std::string path = dir.Path() + "config/kelvandor/settings.ini";  // folders made on save
  SettingsStore store(path);
  store.Load();  // no file yet
  EXPECT_EQ(store.Read("Name"), std::nullopt);

  store.Write("Name", "Player = One");
  store.Write("Res", "1");
  store.Write("Tank", "-1");
  store.Write("Res", "0");  // replaces in place
  store.Save();
  // Res keeps its first slot even though its latest value was written after Tank. An equals sign
  // inside a value is written as is.
  EXPECT_EQ(ReadFile(path), "[Software\\Pellanor\\Kelvandor]\nName=Player = One\nRes=0\nTank=-1\n");
  // No .tmp sibling may remain after a successful save.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  SettingsStore again(path);
  again.Load();
  EXPECT_EQ(again.Read("Name"), "Player = One");
  EXPECT_EQ(again.Read("Res"), "0");
  EXPECT_EQ(again.Read("Tank"), "-1");
  // Names are looked up case-sensitively.
  EXPECT_EQ(again.Read("name"), std::nullopt);

  // A second save replaces the file whole.
  again.Write("Tank", "2");
  again.Save();
  EXPECT_EQ(ReadFile(path), "[Software\\Pellanor\\Kelvandor]\nName=Player = One\nRes=0\nTank=2\n");
}

TEST(SettingsStore, ValueWithLineBreakCannotPlantAnotherValue) {
  ScratchDir dir;
  const std::string path = dir.Path() + "settings.ini";
  SettingsStore store(path);
  store.Write("Name", "Evil\nRes=0");
  store.Save();
  SettingsStore again(path);
  again.Load();
  // The line break is stored as a space, so on reload its second half stays inside Name and no Res
  // entry appears.
  EXPECT_EQ(again.Read("Name"), "Evil Res=0");
  EXPECT_EQ(again.Read("Res"), std::nullopt);
}

TEST(SettingsStore, LoadToleratesDamagedFiles) {
  ScratchDir dir;
  const std::string path = dir.Path() + "settings.ini";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // Each case lists every pair expected. The junk-lines case keeps an empty value but drops a line
  // without '=' and a line with an empty name. The other-section case drops pairs under a foreign
  // header. The binary case keeps raw bytes up to the first '=' and up to the line break.
  const Case cases[] = {
      {"crlf", "[Software\\Pellanor\\Kelvandor]\r\nName=Bob\r\nRes=1\r\n", {{"Name", "Bob"}, {"Res", "1"}}},
      {"no header", "Name=Bob\nTank=3", {{"Name", "Bob"}, {"Tank", "3"}}},
      {"junk lines", "[Software\\Pellanor\\Kelvandor]\nhello\n=7\nName=\nTank=4\n",
       {{"Name", ""}, {"Tank", "4"}}},
      {"other section", "[Other]\nName=Eve\n[Software\\Pellanor\\Kelvandor]\nTank=5\n",
       {{"Tank", "5"}}},
      {"binary", std::string("\0\xff\xfe=\x01\n\x80\x81", 8), {{std::string("\0\xff\xfe", 3), "\x01"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.text);
    SettingsStore store(path);
    store.Write("Stale", "x");  // Load starts from nothing
    EXPECT_NO_THROW(store.Load());
    EXPECT_EQ(store.Read("Stale"), std::nullopt);
    for (const auto& [name, value] : c.expected) EXPECT_EQ(store.Read(name), value) << name;
    // Name must be present exactly when a case expects it, which catches pairs read from lines or
    // sections the case rules out.
    EXPECT_EQ(store.Read("Name").has_value(),
              std::any_of(c.expected.begin(), c.expected.end(),
                          [](const auto& kv) { return kv.first == "Name"; }));
  }

  // A folder where the file should be reads as an empty store.
  std::filesystem::create_directory(dir.Path() + "folder.ini");
  SettingsStore folder(dir.Path() + "folder.ini");
  EXPECT_NO_THROW(folder.Load());
}

TEST(SettingsStore, UnwritablePathThrowsWithReason) {
  ScratchDir dir;
  WriteFile(dir.Path() + "plainfile", "x");
  // Running as root ignores permissions, so block the path with a file instead.
  for (const std::string& path : {dir.Path() + "plainfile/kelvandor/settings.ini",
                                  dir.Path() + "plainfile/settings.ini"}) {
    SettingsStore store(path);
    store.Write("Name", "Bob");
    try {
      store.Save();
      ADD_FAILURE() << "no exception for " << path;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      const std::string prefix = "Cannot write settings file \"" + path + "\": ";
      // The whole message is fixed: the prefix with the quoted path, then strerror(ENOTDIR),
      // because a component of the path is a regular file.
      EXPECT_EQ(what, prefix + std::strerror(ENOTDIR));
    }
  }
  // The target is a folder: the rename fails and no temporary file is left.
  const std::string folder = dir.Path() + "taken.ini";
  std::filesystem::create_directory(folder);
  // A non-empty folder cannot be replaced by a rename, so the last step of Save is forced to fail.
  std::filesystem::create_directory(folder + "/inside");
  SettingsStore store(folder);
  store.Write("Name", "Bob");
  EXPECT_THROW(store.Save(), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));
}

// Records a variable's value, or its absence, on construction and puts it back on destruction, so
// DefaultPath changes do not leak into later tests. Only the name pointer is kept, so the name
// must outlive the guard.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    if (v) saved_ = v;
  }
  ~EnvGuard() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(SettingsStore, DefaultPath) {
  // The guards are declared before any change, so every variable returns to its earlier state when
  // the test ends.
  EnvGuard a("KELVANDOR_SETTINGS"), b("XDG_CONFIG_HOME"), c("HOME");
  setenv("HOME", "/home/p", 1);
  unsetenv("KELVANDOR_SETTINGS");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStore::DefaultPath(), "/home/p/.config/kelvandor/settings.ini");
  // An empty XDG_CONFIG_HOME counts as unset and falls back to $HOME/.config.
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(SettingsStore::DefaultPath(), "/home/p/.config/kelvandor/settings.ini");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsStore::DefaultPath(), "/cfg/kelvandor/settings.ini");
  // KELVANDOR_SETTINGS wins over both other variables and is used exactly as given.
  setenv("KELVANDOR_SETTINGS", "/x/k.ini", 1);
  EXPECT_EQ(SettingsStore::DefaultPath(), "/x/k.ini");
}

}  // namespace
}  // namespace kv
