// The main form headless: command-line switches, the debug log, frame
// dispatch, start-up failures, music and the exit sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/startup_check.h"
#include "platform/image_list.h"
#include "tests/app/rig.h"

namespace kv {
namespace {

using kvtest::Exists;
using kvtest::FormRig;
using kvtest::InOrder;

// Each case gives the arguments, then the expected debug flag, window mode and first screen, and
// which of four candidate files must exist afterwards.
TEST(Form, CommandLineSwitches) {
  struct Case {
    std::vector<std::string> args;
    bool debug;
    uint8_t windowMode;      // 0 full screen, 1 window
    uint8_t firstScreen;
    const char* logFile;     // nullptr: no file at all
  } cases[] = {
      {{}, false, 0, ScreenCredits, nullptr},
      {{"debug"}, true, 1, ScreenMenu, "Debug.LOG"},
      {{"DEBUG", "NOLOG"}, true, 1, ScreenMenu, nullptr},
      {{"DEBUG", "FULLSCREEN"}, true, 0, ScreenMenu, "FULLSCREEN"},
      {{"FULLSCREEN"}, false, 0, ScreenCredits, nullptr},
      {{"NOTDEBUG", "my.log"}, false, 0, ScreenCredits, nullptr},
      {{"Debug", "my.log"}, true, 1, ScreenMenu, "my.log"},
  };
  // Only the first argument switches debug on, in any letter case, and "NOTDEBUG" does not. With
  // debug on, the second argument names the log file, even "FULLSCREEN", and NOLOG means no log at
  // all. Without debug, no file is written whatever the second argument is.
  for (const Case& c : cases) {
    FormRig rig;
    TForm1& form = rig.Make(c.args);
    form.FormActivate();
    // The label joins at most the first two arguments for failure messages.
    const std::string label = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(form.DebugMode, c.debug) << label;
    EXPECT_EQ(form.WindowMode(), c.windowMode) << label;
    EXPECT_EQ(form.GetWorld().GameScreen, c.firstScreen) << label;
    std::set<std::string> files;
    for (const char* name : {"Debug.LOG", "NOLOG", "FULLSCREEN", "my.log"})
      if (Exists(rig.dir.Path() + name)) files.insert(name);
    if (c.logFile == nullptr) {
      EXPECT_TRUE(files.empty()) << label;
    } else {
      EXPECT_EQ(files, std::set<std::string>{c.logFile}) << label;
    }
  }
}

// The same rig serves two form lifetimes, so the second run appends to the log of the first.
TEST(Form, DebugLogHoldsStartAndExitLinesAndEachRunAppends) {
  FormRig rig;
  for (int run = 0; run < 2; ++run) {
    TForm1& form = rig.Make({"DEBUG"});
    form.FormActivate();
    for (int i = 0; i < 5; ++i) {
      // Five idle passes 20 ms apart run frames between start-up and close.
      rig.clock.Advance(20);
      form.IdleTick();
    }
    EXPECT_TRUE(form.FormCloseQuery());
    // Destroying the form finishes the run before the next one begins.
    rig.form.reset();
  }
  const std::vector<std::string> lines = rig.LogLines();
  const std::vector<std::string> startUp = {
      "ENTER -> FormCreate",          "ENTER -> SetWindowMode",     "ENTER -> SetSurfaceSize 800,600",
      "ENTER -> LoadVariables",       "ENTER -> SetSurfaceSize 640,480", "ENTER -> LoadRessoucres",
      "Load Graphics",                "-> Using archive Graphics.DAT", "Load Sounds",
      "Using archive Sounds.DAT",     "Load Music",                 "Using archive Music.DAT",
      "ENTER -> LoadRegistrySettings", "ENTER -> PlayMusic",
  };
  const std::vector<std::string> exit = {"Deleting tempoary MOD-files", "Closing recent DXPlay connection",
                                         "ENTER -> SaveRegistrySettings"};
  // The lower bound covers, for each run, the start-up and exit lines plus the session start, the
  // session end and two separators.
  ASSERT_GE(lines.size(), 2 * (startUp.size() + exit.size() + 4));
  // rfind with position 0 tests only for a prefix.
  EXPECT_EQ(lines[0].rfind("Session Start ", 0), 0u);
  std::string missing;
  EXPECT_TRUE(InOrder(lines, startUp, &missing)) << missing;
  EXPECT_TRUE(InOrder(lines, exit, &missing)) << missing;

  // Each run ends with the session end and two separators; the second run
  // starts right after them with its own session start.
  std::vector<size_t> ends;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("Session End (FormCloseQuery) ", 0) == 0) ends.push_back(i);
  ASSERT_EQ(ends.size(), 2u);
  for (size_t e : ends) {
    ASSERT_LT(e + 2, lines.size());
    EXPECT_EQ(lines[e + 1], "-");
    EXPECT_EQ(lines[e + 2], "-");
    EXPECT_EQ(lines[e - 1], "ENTER -> SaveRegistrySettings");
  }
  // The log must end with the second run's separators and have nothing after them.
  EXPECT_EQ(ends[1] + 3, lines.size());
  EXPECT_EQ(lines[ends[0] + 3].rfind("Session Start ", 0), 0u);
  // Date and time: "dd.mm.yyyy hh:mm:ss".
  EXPECT_EQ(lines[0].size(), std::string("Session Start 16.12.2026 08:30:00").size());
}

TEST(Form, FrameDispatchByScreen) {
  FormRig rig;
  TForm1& form = rig.Make({});
  form.FormActivate();
  World& world = form.GetWorld();

  // The first idle pass after start-up runs a frame at once.
  form.IdleTick();
  EXPECT_EQ(rig.target.flips, 1);
  // At the credits pace of 66 ms, a pass 50 ms later is not due, while one 100 ms after the frame
  // is.
  EXPECT_EQ(form.Clock_.ClockInterval, 66);  // credits pace
  EXPECT_FALSE(rig.target.blits.empty());    // the credit lines
  for (const auto& b : rig.target.blits) EXPECT_EQ(b.image, img::kFontX2);

  // No frame is due 50 ms later on the credits screen.
  rig.clock.Advance(50);
  form.IdleTick();
  EXPECT_EQ(rig.target.flips, 1);
  rig.clock.Advance(50);
  form.IdleTick();
  EXPECT_EQ(rig.target.flips, 2);

  // Menu: the panels show, the chat line hides, menu pace.
  world.GameScreen = ScreenMenu;
  form.Controls.ChatEdit.visible = true;
  // RunFrame is called directly, without the clock.
  form.RunFrame(1);
  EXPECT_EQ(form.Clock_.ClockInterval, 16);
  EXPECT_TRUE(form.Controls.SPPanel.visible && form.Controls.OPPanel.visible && form.Controls.MPPanel.visible);
  EXPECT_FALSE(form.Controls.ChatEdit.visible);
  EXPECT_EQ(rig.target.flips, 3);

  // A surface that cannot be drawn on: nothing is cleared, drawn or shown,
  // and the clock goes on.
  rig.target.canDraw = false;
  const int clears = rig.target.clears;
  rig.clock.Advance(100);
  form.IdleTick();
  EXPECT_EQ(rig.target.clears, clears);
  EXPECT_EQ(rig.target.flips, 3);
  EXPECT_EQ(form.Clock_.LastTick, rig.clock.Now());

  // With the clock disabled no frame runs.
  rig.target.canDraw = true;
  form.Clock_.ClockEnabled = false;
  rig.clock.Advance(100);
  form.IdleTick();
  EXPECT_EQ(rig.target.flips, 3);
  // -1 means no frame is expected at all.
  EXPECT_EQ(form.MsUntilNextFrame(), -1);
}

// With the chat line focused, kUp is not seen as down and the match pace is 0. Once the focus
// leaves it, the key is seen and PingTime grows by the move count of 7.
TEST(Form, MatchFrameReadsTheKeyboardUnlessChatHasTheFocus) {
  FormRig rig;
  TForm1& form = rig.Make({"DEBUG", "NOLOG"});
  form.FormActivate();
  form.GetWorld().GameScreen = ScreenMatch;
  rig.keyboard.Set(vk::kUp, true);
  form.Controls.ChatEdit.visible = true;
  form.Controls.ChatEdit.focused = true;
  form.RunFrame(1);
  EXPECT_FALSE(rig.keyboard.Down(vk::kUp));
  EXPECT_EQ(form.Clock_.ClockInterval, 0);
  form.Controls.ChatEdit.focused = false;
  const int32_t ping = form.GetGame().PingTime;
  form.RunFrame(7);
  EXPECT_TRUE(rig.keyboard.Down(vk::kUp));
  EXPECT_EQ(form.GetGame().PingTime, ping + 7);
}

// Each case damages the data in its own way. Start-up must then end with the one message, and the
// log shows where loading stopped.
TEST(Form, BrokenDataEndsStartUpWithTheMissingFilesMessage) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& game);
    const char* lastLogLine;
  } cases[] = {
      {"damaged graphics archive",
       [](const std::string& g) { kvtest::WriteText(g + "Graphics.DAT", "this is not an archive at all, sorry"); },
       "-> Using archive Graphics.DAT"},
      {"no playlist", [](const std::string& g) { std::remove((g + "Music/playlist.txt").c_str()); },
       "Using archive \\Music"},
  };
  for (const Case& c : cases) {
    kvtest::DataSetRecipe recipe;
    // Music is kept as a folder so that the "no playlist" case can delete the file.
    recipe.musicArchive = false;
    FormRig rig(recipe);
    c.spoil(rig.game);
    TForm1& form = rig.Make({"DEBUG"});
    form.FormActivate();
    EXPECT_TRUE(form.Terminated()) << c.name;
    EXPECT_EQ(rig.messages, std::vector<std::string>{"Some needed files are missing"}) << c.name;
    // This rules out the state of a fully started menu: the clock on at menu pace with sounds
    // already played.
    EXPECT_FALSE(form.Clock_.ClockEnabled && form.Clock_.ClockInterval == 16 && rig.sound.played.size() > 0) << c.name;
    std::string missing;
    // The last expected log line must come after the entry into resource loading.
    EXPECT_TRUE(InOrder(rig.LogLines(), {"ENTER -> LoadRessoucres", c.lastLogLine}, &missing)) << c.name << missing;
  }
}

// An empty string means the folder is complete. Archives are found in any letter case, and Tanks
// must be a folder. The module-music callback is checked on its own and gives its own message.
TEST(Form, StartupCheck) {
  struct Case {
    const char* name;
    std::vector<std::string> folders, files;
    bool moduleMusic;
    const char* message;
  } cases[] = {
      {"all folders", {"Graphics", "Sounds", "Music", "Tanks"}, {}, true, ""},
      {"archives in any case", {"Tanks"}, {"graphics.dat", "SOUNDS.DAT", "Music.dat"}, true, ""},
      {"no graphics", {"Sounds", "Music", "Tanks"}, {}, true, "Some needed files are missing"},
      {"no music", {"Graphics", "Sounds", "Tanks"}, {}, true, "Some needed files are missing"},
      {"Tanks is a file", {"Graphics", "Sounds", "Music"}, {"Tanks"}, true, "Some needed files are missing"},
      {"no module music", {"Graphics", "Sounds", "Music", "Tanks"}, {}, false, "File fMod.DLL is missing"},
  };
  for (const Case& c : cases) {
    kvtest::TempFolder dir;
    for (const auto& f : c.folders) kvtest::MakeFolder(dir.Path() + f);
    for (const auto& f : c.files) kvtest::WriteText(dir.Path() + f, "x");
    EXPECT_EQ(StartupCheck(dir.Path(), [&] { return c.moduleMusic; }), c.message) << c.name;
  }
}

// With three songs, 200 random picks give only 0 and 1, so the last line is never chosen. The '*'
// key moves to the next song and wraps around to the first.
TEST(Form, RandomSongsNeverDrawTheLastLineAndTheSongKeyReachesIt) {
  FormRig rig;  // three songs
  TForm1& form = rig.Make({});
  form.FormActivate();
  std::set<int32_t> drawn;
  for (int i = 0; i < 200; ++i) {
    form.StopMusic();
    form.PlayMusic(-1);
    drawn.insert(form.Music.CurrentSong);
  }
  EXPECT_EQ(drawn, (std::set<int32_t>{0, 1}));

  form.StopMusic();
  form.PlayMusic(1);
  form.FormKeyPress('*');
  EXPECT_EQ(form.Music.CurrentSong, 2);
  EXPECT_EQ(form.Ui.StatusMessage, "Playing - Last");
  EXPECT_EQ(rig.sound.calls.back(), "play");
  // The song is loaded from the form's scratch folder right before play.
  EXPECT_EQ(*(rig.sound.calls.end() - 2), "load " + form.TempDir + "last.mod");
  form.FormKeyPress('*');  // wraps to the first song
  EXPECT_EQ(form.Music.CurrentSong, 0);
  EXPECT_TRUE(form.Music.MusicOn);

  // Typed into the chat line, the key does nothing.
  form.Controls.ChatEdit.visible = true;
  form.Controls.ChatEdit.focused = true;
  form.FormKeyPress('*');
  EXPECT_EQ(form.Music.CurrentSong, 0);
}

// A single playlist line without a comma gives an empty title. Starting with song 1 fails and is
// logged as an exception, MusicOn stays true and nothing plays.
TEST(Form, PlayMusicEdgeCases) {
  kvtest::DataSetRecipe recipe;
  recipe.playlist = {"only.mod"};  // one line, no title
  FormRig rig(recipe);
  TForm1& form = rig.Make({"DEBUG"});
  form.FormActivate();  // starts with song 1, which does not exist
  std::string missing;
  EXPECT_TRUE(InOrder(rig.LogLines(), {"ENTER -> PlayMusic", "PlayMusic -> Exception"}, &missing)) << missing;
  EXPECT_TRUE(form.Music.MusicOn);
  EXPECT_EQ(std::count(rig.sound.calls.begin(), rig.sound.calls.end(), "play"), 0);

  // The clock is stopped while a song loads and then restored, on or off.
  for (bool enabled : {true, false}) {
    form.Clock_.ClockEnabled = enabled;
    form.StopMusic();
    form.PlayMusic(-1);  // one line: always that line
    EXPECT_EQ(form.Clock_.ClockEnabled, enabled);
    EXPECT_EQ(form.Music.CurrentSong, 0);
    EXPECT_EQ(form.Ui.StatusMessage, "Playing - ");
  }
  EXPECT_EQ(*(rig.sound.calls.end() - 2), "load " + form.TempDir + "only.mod");

  // Music switched off: nothing is opened; the song key still moves on.
  form.StopMusic();
  rig.sound.calls.clear();
  form.Controls.nomusiccheck.checked = true;
  form.PlayMusic(0);
  EXPECT_TRUE(rig.sound.calls.empty());
  EXPECT_FALSE(form.Music.MusicOn);
}

// The no-sound box silences only effects and the no-speech box silences only speech, so of the
// four calls only "health" and "m" play.
TEST(Form, SpeechAndEffectSwitchesAreIndependent) {
  FormRig rig;
  TForm1& form = rig.Make({});
  form.FormActivate();
  rig.sound.played.clear();
  form.Controls.nosoundcheck.checked = true;
  form.PlaySound("ex");
  form.PlaySpeech("health");
  form.Controls.nosoundcheck.checked = false;
  form.Controls.nospeechcheck.checked = true;
  form.PlaySound("m");
  form.PlaySpeech("rush");
  EXPECT_EQ(rig.sound.played, (std::vector<std::string>{"health", "m"}));
}

// The settings path lies under a plain file, so it cannot be created. Closing must still succeed
// and delete the extracted songs.
TEST(Form, ExitDeletesTheExtractedSongsAndClosesEvenWhenSettingsCannotBeWritten) {
  FormRig rig;
  kvtest::WriteText(rig.dir.Path() + "blocker", "a file where the settings folder should be");
  rig.settings = rig.dir.Path() + "blocker/settings.ini";
  TForm1& form = rig.Make({"DEBUG"});
  form.FormActivate();
  ASSERT_TRUE(Exists(form.TempDir + "battle.mod"));
  // A playlist line naming a file outside the scratch folder is not touched.
  kvtest::WriteText(rig.dir.Path() + "keep.mod", "x");
  // A playlist line that points outside the scratch folder must leave that file alone.
  form.Res.Playlist.push_back("../keep.mod,Escape");
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_FALSE(Exists(form.TempDir + "battle.mod"));
  EXPECT_FALSE(Exists(form.TempDir + "menu.mod"));
  EXPECT_TRUE(Exists(rig.dir.Path() + "keep.mod"));
  const auto lines = rig.LogLines();
  ASSERT_GE(lines.size(), 3u);
  // The session end is third from last, just before the two separators.
  EXPECT_EQ(lines[lines.size() - 3].rfind("Session End (FormCloseQuery) ", 0), 0u);
  // The notice was shown.
  EXPECT_GE(rig.target.flips, 1);

  // The scratch folder goes with the form.
  const std::string temp = form.TempDir;
  // Destroying the form removes its scratch folder.
  rig.form.reset();
  EXPECT_FALSE(Exists(temp));
}

TEST(Form, WeaponKeys) {
  FormRig rig;
  TForm1& form = rig.Make({});
  form.FormActivate();
  ASSERT_NE(form.GetWorld().LocalPlayer, nullptr);
  // The keys map to weapons as follows: '2' grenade, '3' flame, '4' rocket, '5' mine and '1'
  // minigun. '9' has no weapon, so the previous weapon 0 remains.
  const std::pair<char, int> keys[] = {{'2', 1}, {'3', 4}, {'4', 3}, {'5', 2}, {'1', 0}, {'9', 0}};
  for (auto [key, weapon] : keys) {
    form.FormKeyPress(key);
    EXPECT_EQ(form.GetWorld().LocalPlayer->Weapon, weapon) << key;
  }
}

// The surface is 800 wide before the settings are read and 640 after them, because of the
// low-resolution choice. SetWindowMode with true applies the resolution, and mode values other
// than 0 and 1 are ignored.
TEST(Form, DisplayModesFollowTheResolutionChoice) {
  FormRig rig;
  TForm1& form = rig.Make({"DEBUG", "NOLOG"});
  EXPECT_EQ(rig.target.Width(), 800);  // before the settings are read
  form.FormActivate();
  EXPECT_EQ(rig.target.Width(), 640);
  form.Ui.LowRes = false;
  form.SetWindowMode(0, true);
  EXPECT_EQ(form.WindowMode(), 0);
  EXPECT_EQ(rig.target.Width(), 800);
  EXPECT_EQ(rig.target.Height(), 600);
  form.Ui.LowRes = true;
  form.SetWindowMode(1, true);
  EXPECT_EQ(form.WindowMode(), 1);
  EXPECT_EQ(rig.target.Height(), 480);
  form.SetWindowMode(7, false);  // other values leave the mode alone
  EXPECT_EQ(form.WindowMode(), 1);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Both close paths call the quit hook, but the exit sequence runs only once, so the deletion line
// appears a single time.
TEST(Form, CloseRequestsRunTheExitSequenceOnceAndEndTheLoop) {
  kvtest::FormRig rig;
  TForm1& form = rig.Make({"DEBUG"});
  int quits = 0;
  form.SetQuitHook([&] { ++quits; });
  form.OnActivate();
  EXPECT_EQ(quits, 0);
  form.CloseForm();  // the menu's exit
  form.OnCloseQuery();  // and then the window's close request
  EXPECT_EQ(quits, 2);
  EXPECT_TRUE(form.CloseRequested());
  const auto lines = rig.LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Deleting tempoary MOD-files"), 1);

  // Start-up that fails ends the loop at once.
  kvtest::FormRig broken;
  // A broken Music.DAT is enough to make start-up fail, which calls the quit hook once and shows
  // the message.
  kvtest::WriteText(broken.game + "Music.DAT", "broken");
  TForm1& other = broken.Make({});
  int otherQuits = 0;
  other.SetQuitHook([&] { ++otherQuits; });
  other.OnActivate();
  EXPECT_EQ(otherQuits, 1);
  EXPECT_EQ(broken.messages, std::vector<std::string>{"Some needed files are missing"});
}

}  // namespace
}  // namespace kv
