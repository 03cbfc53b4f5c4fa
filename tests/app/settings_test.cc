// The twelve stored settings: defaults, parsing, list indexes, round trip.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "platform/settings_store.h"
#include "tests/app/fixtures.h"
#include "ui/ui_state.h"

namespace kv {
namespace {

// Drops every log line, for tests that do not check the log.
const LogFn kNoLog = [](const std::string&) {};

// Two tanks and three levels per level box. Stored indexes 0..1 and 0..2 are in range, and
// anything else counts as out of range.
FormControls ControlsWithLists() {
  FormControls c;
  c.tankbox.items = {"Heavy", "Light"};
  c.splevelbox.items = {"Arena", "Desert", "Canyon"};
  c.mplevelbox.items = {"Arena", "Desert", "Canyon"};
  return c;
}

// The settings path lies under a folder that does not exist, so nothing is read and every control
// gets its default.
TEST(Settings, DefaultsOnAFirstRun) {
  kvtest::TempFolder dir;
  SettingsStore store(dir.Path() + "none/settings.ini");
  FormControls c = ControlsWithLists();
  UiState ui;
  LoadRegistrySettings(store, c, ui, kNoLog);
  EXPECT_EQ(c.PlayerNameEdit.text, "Unnamed");
  EXPECT_EQ(c.tankbox.itemIndex, 0);
  // LowRes on goes with the first resolution entry, index 0.
  EXPECT_TRUE(ui.LowRes);
  EXPECT_EQ(c.resbox.itemIndex, 0);
  EXPECT_FALSE(c.nospeechcheck.checked || c.nosoundcheck.checked || c.nomusiccheck.checked);
  EXPECT_EQ(c.spbotcount.value, 3);
  EXPECT_EQ(c.spfraglimitbox.value, 20);
  EXPECT_EQ(c.mpfraglimitbox.value, 20);
  EXPECT_EQ(c.maxplayers.value, 8);
  EXPECT_EQ(c.splevelbox.itemIndex, 0);
  EXPECT_EQ(c.mplevelbox.itemIndex, 0);
}

// Each case stores one name=value pair, reloads, and checks only what that value affects. Res is
// high resolution only for "0". NoMusic "-1" counts as checked, but "0x1" is not read as a number.
// SPBotCount falls back to 3 for text or a leading space, and 99 is capped at 10. A stored index
// past the end of its list gives -1: Tank 2 of two, MPLevel 3 of three. A name byte above 127 is
// kept as stored.
TEST(Settings, StoredTextsAreParsed) {
  struct Case {
    const char* name;
    const char* value;
    void (*check)(const FormControls&, const UiState&);
  } cases[] = {
      {"Res", "0", [](const FormControls& c, const UiState& u) { EXPECT_FALSE(u.LowRes); EXPECT_EQ(c.resbox.itemIndex, 1); }},
      {"Res", "7", [](const FormControls& c, const UiState& u) { EXPECT_TRUE(u.LowRes); EXPECT_EQ(c.resbox.itemIndex, 0); }},
      {"Res", "no", [](const FormControls&, const UiState& u) { EXPECT_TRUE(u.LowRes); }},
      {"NoMusic", "-1", [](const FormControls& c, const UiState&) { EXPECT_TRUE(c.nomusiccheck.checked); }},
      {"NoSound", "0x1", [](const FormControls& c, const UiState&) { EXPECT_FALSE(c.nosoundcheck.checked); }},
      {"SPBotCount", "abc", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.spbotcount.value, 3); }},
      {"SPBotCount", "7", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.spbotcount.value, 7); }},
      {"SPBotCount", "99", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.spbotcount.value, 10); }},
      {"SPBotCount", " 5", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.spbotcount.value, 3); }},
      {"Tank", "-1", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.tankbox.itemIndex, -1); }},
      {"Tank", "2", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.tankbox.itemIndex, -1); }},
      {"Tank", "1", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.tankbox.itemIndex, 1); }},
      {"SPLevel", "2", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.splevelbox.itemIndex, 2); }},
      {"MPLevel", "3", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.mplevelbox.itemIndex, -1); }},
      {"Name", "Ren\xE9", [](const FormControls& c, const UiState&) { EXPECT_EQ(c.PlayerNameEdit.text, "Ren\xE9"); }},
  };
  // Each case gets its own folder and file, so a value from one case cannot reach the next.
  for (const Case& k : cases) {
    // A failing check prints the stored name=value pair.
    SCOPED_TRACE(std::string(k.name) + "=" + k.value);
    kvtest::TempFolder dir;
    const std::string path = dir.Path() + "settings.ini";
    {
      // The writer is scoped so it is saved and gone before the reader opens the same file.
      SettingsStore writer(path);
      writer.Write(k.name, k.value);
      writer.Save();
    }
    SettingsStore store(path);
    FormControls c = ControlsWithLists();
    UiState ui;
    // Fresh controls and UI state each time, so only the stored value can change the result.
    LoadRegistrySettings(store, c, ui, kNoLog);
    k.check(c, ui);
  }
}

TEST(Settings, RoundTripInTheirOrder) {
  kvtest::TempFolder dir;
  const std::string path = dir.Path() + "settings.ini";
  FormControls c = ControlsWithLists();
  UiState ui;
  c.PlayerNameEdit.text = "Vera";
  // LowRes off is stored as Res=0.
  ui.LowRes = false;
  // No tank selected, -1, is stored and read back unchanged.
  c.tankbox.itemIndex = -1;
  c.nospeechcheck.checked = true;
  // 10 is the highest bot count, the same value a stored 99 is capped to.
  c.spbotcount.SetValue(10);
  c.spfraglimitbox.SetValue(55);
  c.splevelbox.itemIndex = 2;
  c.maxplayers.SetValue(4);
  c.mpfraglimitbox.SetValue(5);
  c.mplevelbox.itemIndex = 1;
  std::vector<std::string> log;
  SettingsStore store(path);
  ASSERT_TRUE(SaveRegistrySettings(store, c, ui, [&](const std::string& l) { log.push_back(l); }));
  // A successful save logs only its entry line.
  EXPECT_EQ(log, std::vector<std::string>{"ENTER -> SaveRegistrySettings"});

  // The file holds the twelve values in their order.
  const std::string text = kvtest::ReadFile(path);
  // Each search starts at the position of the previous match, so the test fails if the twelve
  // lines come out of order.
  size_t at = 0;
  for (const char* line : {"Name=Vera", "Res=0", "Tank=-1", "NoSpeech=1", "NoSound=0", "NoMusic=0", "SPBotCount=10",
                           "SPFraglimit=55", "SPLevel=2", "MaxPlayers=4", "MPFraglimit=5", "MPLevel=1"}) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found;
  }

  // A new store and new controls read the file back, so every value comes from disk.
  SettingsStore again(path);
  FormControls d = ControlsWithLists();
  UiState ui2;
  LoadRegistrySettings(again, d, ui2, kNoLog);
  EXPECT_EQ(d.PlayerNameEdit.text, "Vera");
  EXPECT_FALSE(ui2.LowRes);
  // Res=0 selects the second resolution entry, index 1.
  EXPECT_EQ(d.resbox.itemIndex, 1);
  EXPECT_EQ(d.tankbox.itemIndex, -1);
  EXPECT_TRUE(d.nospeechcheck.checked);
  EXPECT_EQ(d.spbotcount.value, 10);
  EXPECT_EQ(d.spfraglimitbox.value, 55);
  EXPECT_EQ(d.splevelbox.itemIndex, 2);
  EXPECT_EQ(d.maxplayers.value, 4);
  EXPECT_EQ(d.mpfraglimitbox.value, 5);
  EXPECT_EQ(d.mplevelbox.itemIndex, 1);
}

TEST(Settings, DamagedFilesGiveDefaultsAndAnUnwritableFileIsReported) {
  kvtest::TempFolder dir;
  // The length 18 is given because the first content starts with a zero byte, which would end a
  // plain C string at once. The second content has a section header and then an empty SPBotCount
  // value.
  for (const std::string& content :
       {std::string("\x00\xff\xfe garbage \x01\n=\n[", 18), std::string("[Software\\Pellanor\\Kelvandor]\nSPBotCount=")}) {
    const std::string path = dir.Path() + "damaged.ini";
    kvtest::WriteText(path, content);
    SettingsStore store(path);
    FormControls c = ControlsWithLists();
    UiState ui;
    LoadRegistrySettings(store, c, ui, kNoLog);
    // Both damaged files must leave the defaults, 3 bots and the name Unnamed.
    EXPECT_EQ(c.spbotcount.value, 3);
    EXPECT_EQ(c.PlayerNameEdit.text, "Unnamed");
  }
  // A plain file named file sits where a folder is needed, so file/settings.ini cannot be written.
  kvtest::WriteText(dir.Path() + "file", "x");
  SettingsStore store(dir.Path() + "file/settings.ini");
  std::vector<std::string> log;
  EXPECT_FALSE(SaveRegistrySettings(store, ControlsWithLists(), UiState{}, [&](const std::string& l) { log.push_back(l); }));
  // Two lines: the entry line, then an error line starting with "SaveRegistrySettings -> ".
  ASSERT_EQ(log.size(), 2u);
  // rfind with position 0 only matches at the start, so this tests for a prefix.
  EXPECT_EQ(log[1].rfind("SaveRegistrySettings -> ", 0), 0u);
}

}  // namespace
}  // namespace kv
