// Levels and their script, tank types, and starting and leaving a match.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "archive/zlb_writer.h"
#include "match/score.h"
#include "tests/sprites/battle_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Battle;
using test::BmpBytes;
using test::TextBytes;

// The fixture points the game's MatchControls at its own panels, tab, edit, lists, combo boxes and
// spin edits, so StartGame reads whatever each test puts into them.
struct MatchFixture : ::testing::Test {
  Battle b;
  TFlatPanel sp, mp, op;
  TFlatTabControl tab;
  TFlatEdit name;
  TFlatListBox tanks, sessions;
  TFlatComboBox splevels, mplevels;
  TFlatSpinEditInteger bots, spfrag, mpfrag;

  MatchFixture() {
    // LoadLevel and LoadTank look for archives in these folders under ExeDir.
    fs::create_directories(b.game.ExeDir + "Levels");
    fs::create_directories(b.game.ExeDir + "Tanks");
    MatchControls& c = b.game.controls;
    c.SPPanel = &sp;
    c.MPPanel = &mp;
    c.OPPanel = &op;
    c.mptab = &tab;
    c.PlayerNameEdit = &name;
    c.tankbox = &tanks;
    c.sessionbox = &sessions;
    c.splevelbox = &splevels;
    c.mplevelbox = &mplevels;
    c.spbotcount = &bots;
    c.spfraglimitbox = &spfrag;
    c.mpfraglimitbox = &mpfrag;
    // A maximum of 10 is what lets the single-player test ask for ten bots; "Hero" is the name
    // expected for the local player.
    bots.maxValue = 10;
    name.text = "Hero";
  }

  // A level archive with a 640 x 480 picture and the given script.
  void Level(const std::string& levelName, const std::string& script,
             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
    // A level archive holds LEVEL.BMP as the background and Auto.KVS as the script. Extra members
    // can be added for OPEN and ADDCUSTOMPICTURE to read.
    ZlbWriter w;
    w.Add("LEVEL.BMP", BmpBytes(640, 480));
    w.Add("Auto.KVS", TextBytes(script));
    for (const auto& [member, bytes] : extra) w.Add(member, bytes);
    w.WriteFile(b.game.ExeDir + "Levels/" + levelName + ".LEV");
  }
  // A tank archive holds the hull picture T<name>.GIF, the turret picture U<name>.GIF and
  // INFO.TXT. Passing an empty folder writes it straight into ExeDir, which the precedence check
  // uses.
  void Tank(const std::string& tankName, const std::string& info, const std::string& folder = "Tanks/") {
    ZlbWriter w;
    w.Add("T" + tankName + ".GIF", BmpBytes(64, 64));
    w.Add("U" + tankName + ".GIF", BmpBytes(64, 64));
    w.Add("INFO.TXT", TextBytes(info));
    w.WriteFile(b.game.ExeDir + folder + tankName + ".TK");
  }
  bool Logged(const std::string& line) const {
    // This needs an exact whole-line match against the host's log.
    return std::find(b.host.log.begin(), b.host.log.end(), line) != b.host.log.end();
  }
  template <typename T>
  int Count() const {
    int n = 0;
    // The bool result of the dynamic_cast test adds 0 or 1 for each live sprite.
    for (TSprite* s : b.game.engine.Sprites()) n += dynamic_cast<T*>(s) != nullptr;
    return n;
  }
};

// kGood holds a "border1" line, a full wall, a wall given only three numbers, a pickup decoration,
// a foreground object, a "//x" line and one start point with heading 64.
const std::string kGood =
    "// V2\n"
    "border1\n"
    "makecolimap 10,20 30,40\n"
    "MAKECOLIMAP 1,2 3\n"
    "makedecore Repair 100 120\n"
    "MAKEFGOBJECT 5 6 MINE\n"
    "//x something\n"
    "ADDSP 50,60,64\n";

TEST_F(MatchFixture, LevelScriptCommands) {
  Level("Arena", kGood);
  // The file is Arena.LEV, yet the lower-case name finds it.
  ASSERT_TRUE(b.game.LoadLevel("arena"));  // names are found without regard to case
  EXPECT_TRUE(Logged("ENTER -> LoadLevel arena"));
  EXPECT_TRUE(Logged("ENTER -> Console Command -> makedecore Repair 100 120"));
  // The "//x" line is logged in upper case as an unknown command, and loading still succeeds.
  EXPECT_TRUE(Logged("COMMAND -> Unknown Command (//X)"));
  EXPECT_EQ(b.game.LevelBorder, 1);
  EXPECT_EQ(b.images[img::kBg].picture.width, 640);
  ASSERT_NE(b.game.Background, nullptr);
  // The background takes its size from LEVEL.BMP and sits at depth 0, below the walls and
  // decorations at depth 5 and above.
  EXPECT_EQ(b.game.Background->Z(), 0);

  std::vector<TBackColi*> walls;
  for (TSprite* s : b.game.engine.Sprites())
    if (auto* w = dynamic_cast<TBackColi*>(s)) walls.push_back(w);
  // Each MAKECOLIMAP line gives one TBackColi. The first is at 10,20 with size 30 x 40.
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(walls[0]->X, 10);
  EXPECT_EQ(walls[0]->Height, 40);
  EXPECT_EQ(walls[0]->Z(), 5);
  EXPECT_EQ(walls[1]->X, 0);  // one number for the size: stays at the origin, zero size
  EXPECT_EQ(walls[1]->Width, 0);

  // MAKEDECORE makes a pickup at depth 5 that keeps the script's spelling as its name.
  // MAKEFGOBJECT makes a non-pickup at depth 30.
  ASSERT_EQ(b.game.Decorations.size(), 2u);
  TDecore* pickup = b.game.Decorations[0];
  EXPECT_EQ(pickup->Image, img::kRepair);
  EXPECT_EQ(pickup->Name, "Repair");
  EXPECT_TRUE(pickup->Pickup);
  EXPECT_EQ(pickup->Z(), 5);
  EXPECT_EQ(pickup->X, 100);
  EXPECT_EQ(pickup->Y, 120);
  EXPECT_EQ(b.game.Decorations[1]->Z(), 30);
  EXPECT_FALSE(b.game.Decorations[1]->Pickup);

  ASSERT_EQ(b.game.StartPoints.size(), 1u);
  // The third ADDSP number becomes the heading, and a new start point is free to use.
  EXPECT_EQ(b.game.StartPoints[0]->Heading, 64);
  EXPECT_TRUE(b.game.StartPoints[0]->Vacant);
  // The files taken out of the archive are deleted from TempDir after the script has run.
  EXPECT_FALSE(fs::exists(b.game.TempDir + "Auto.KVS"));
  EXPECT_FALSE(fs::exists(b.game.TempDir + "LEVEL.BMP"));
}

// Only a version marker that is missing or not exactly "// V2", or a level without a start point,
// shows the "not compatible" box. The other refusals fail without a message box.
TEST_F(MatchFixture, LevelsRefused) {
  const std::string incompatible =
      "-Error- The provided Level-File is not compatible with this Kelvandor-Release";
  struct Case {
    const char* what;
    std::string script;
    bool messageBox;
  } cases[] = {
      {"no marker", "ADDSP 1,1,0\n", true},
      {"marker without the space", "//V2\nADDSP 1,1,0\n", true},
      {"marker in lower case", "// v2\nADDSP 1,1,0\n", true},
      {"marker with more text", "// V2 \nADDSP 1,1,0\n", true},
      {"no start point", "// V2\n", true},
      {"not a number", "// V2\nADDSP 1,x,0\n", false},
      {"unknown picture", "// V2\nMAKEDECORE nothing 1 1\nADDSP 1,1,0\n", false},
      {"opens itself", "// V2\nADDSP 1,1,0\nOPEN " + b.game.TempDir + "Auto.KVS\n", false},
      {"opens outside", "// V2\nADDSP 1,1,0\nOPEN /etc/hostname\n", false},
      {"missing file", "// V2\nADDSP 1,1,0\nOPEN " + b.game.TempDir + "none.kvs\n", false},
      {"picture outside", "// V2\nADDSP 1,1,0\nADDCUSTOMPICTURE mine ../x.bmp\n", false},
  };
  // Each case clears the host's records and rewrites Bad.LEV. ExitGame then clears what the failed
  // load left, so the next case starts clean.
  for (const Case& c : cases) {
    b.host.messageBoxes.clear();
    b.host.log.clear();
    Level("Bad", c.script);
    EXPECT_FALSE(b.game.LoadLevel("Bad")) << c.what;
    EXPECT_EQ(b.host.messageBoxes, c.messageBox ? std::vector<std::string>{incompatible}
                                                : std::vector<std::string>{})
        << c.what;
    b.game.ExitGame();
  }
  // A missing archive, a name that climbs out of Levels, and a file that is not an archive are
  // also refused.
  EXPECT_FALSE(b.game.LoadLevel("Missing"));
  EXPECT_FALSE(b.game.LoadLevel("../Levels/Bad"));
  std::ofstream(b.game.ExeDir + "Levels/Broken.LEV") << "not an archive";
  EXPECT_FALSE(b.game.LoadLevel("Broken"));
}

TEST_F(MatchFixture, OpenedScriptsAndCustomPictures) {
  // The top script has no marker of its own. The OPENed member more.kvs brings "// V2" and
  // BORDER1, and ADDCUSTOMPICTURE loads pic.bmp over the Mine image.
  Level("Nested", "OPEN " + b.game.TempDir + "more.kvs\nADDCUSTOMPICTURE Mine pic.bmp\nADDSP 1,2,3\n",
        {{"more.kvs", TextBytes("// V2\nBORDER1\n")}, {"pic.bmp", BmpBytes(16, 48)}});
  ASSERT_TRUE(b.game.LoadLevel("Nested"));
  EXPECT_EQ(b.game.LevelBorder, 1);
  EXPECT_EQ(b.images[img::kMine].picture.height, 48);
  EXPECT_FALSE(fs::exists(b.game.TempDir + "pic.bmp"));
  b.game.ExitGame();
  // ExitGame puts the level border back to 0.
  EXPECT_EQ(b.game.LevelBorder, 0);
}

TEST_F(MatchFixture, LoadTankSlotsAndFallback) {
  // Thirteen types are written, one more than the number of image slots.
  for (int i = 1; i <= 13; ++i) Tank("T" + std::to_string(i), "7\n0\n");
  TTank t;
  for (int i = 1; i <= 12; ++i) {
    b.game.LoadTank("T" + std::to_string(i), t);
    // The i-th load takes hull slot 14 + i and turret slot 26 + i. For example, T1 gets 15 and 27,
    // and T12 gets 26 and 38.
    EXPECT_EQ(t.HullImage, 14 + i);
    EXPECT_EQ(t.TurretImage, 26 + i);
    EXPECT_EQ(t.Name, "T" + std::to_string(i));
  }
  b.game.LocalPlayer->TankDef.Name = "mine";
  // With all 12 slots taken, the thirteenth load copies the local player's TankDef and leaves
  // TankSlotsUsed at 12.
  b.game.LoadTank("T13", t);
  EXPECT_EQ(t.Name, "mine");  // thirteenth: the local player's record
  EXPECT_EQ(b.game.TankSlotsUsed, 12);
  EXPECT_TRUE(Logged("ENTER -> LoadTank T13"));

  struct Case {
    std::string info;
    uint8_t shadow;
    int32_t value;
  } infos[] = {{"5\n0\n", 0, 5}, {"5\n1\n", 1, 5}, {"5\n00\n", 1, 5}, {"-3\n 0\n", 1, -3}};
  for (const Case& c : infos) {
    // Resetting the slot count before each case gives every load a free slot.
    b.game.TankSlotsUsed = 0;
    Tank("Info", c.info);
    b.game.LoadTank("Info", t);
    EXPECT_EQ(t.ShadowKind, c.shadow) << c.info;
    EXPECT_EQ(t.InfoValue, c.value) << c.info;
  }

  // Broken types fall back without taking a slot; the tank folder wins over the program folder.
  b.game.TankSlotsUsed = 0;
  // Short has only one line, Word's value is not a number, and Junk is not an archive.
  Tank("Short", "5\n");
  Tank("Word", "five\n0\n");
  std::ofstream(b.game.ExeDir + "Tanks/Junk.TK") << "junk";
  for (const char* bad : {"Short", "Word", "Junk", "Nothing", "../Tanks/T1", "a/b"}) {
    b.game.LoadTank(bad, t);
    EXPECT_EQ(t.Name, "mine") << bad;
  }
  // None of the six failed loads took a slot.
  EXPECT_EQ(b.game.TankSlotsUsed, 0);
  // "Both" exists in ExeDir with value 1 and in Tanks/ with value 2. The load returns 2.
  Tank("Both", "1\n0\n", "");
  Tank("Both", "2\n0\n", "Tanks/");
  b.game.LoadTank("Both", t);
  EXPECT_EQ(t.InfoValue, 2);
}

TEST_F(MatchFixture, SinglePlayerStartAndExit) {
  Level("Arena", "// V2\nADDSP 100,100,0\nADDSP 300,100,64\nMAKEDECORE repair 5 5\n");
  Tank("Alpha", "1\n0\n");
  Tank("Beta", "1\n1\n");
  tanks.items = {"Alpha", "Beta"};
  tanks.itemIndex = 1;
  splevels.items = {"Arena"};
  splevels.itemIndex = 0;
  bots.value = 10;
  spfrag.value = 5;
  // An argument of 1 starts the single-player panel's match.
  b.game.StartGame(1);
  EXPECT_TRUE(Logged("ENTER -> StartGame"));
  ASSERT_EQ(b.game.Tanks.size(), 11u);
  for (int i = 0; i < 10; ++i) {
    auto* bot = dynamic_cast<TForceBot*>(b.game.Tanks[static_cast<size_t>(i)]);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->PlayerName, "Player " + std::to_string(i + 1));
    // The bots load their types first, so bot i takes hull slot 15 + i, and the local player comes
    // last, in Tanks[10].
    EXPECT_EQ(bot->TankDef.HullImage, 15 + i);
    EXPECT_EQ(bot->Health, 300);
  }
  EXPECT_EQ(b.game.Tanks[10], b.game.LocalPlayer);
  EXPECT_EQ(b.game.LocalPlayer->PlayerName, "Hero");
  EXPECT_EQ(b.game.LocalPlayer->TankDef.Name, "Beta");
  EXPECT_EQ(b.game.LocalPlayer->TankDef.HullImage, 25);  // eleven slots used
  EXPECT_EQ(b.game.FragLimit, 5);
  EXPECT_EQ(b.world.GameScreen, ScreenMatch);
  EXPECT_TRUE(b.host.clockEnabled);
  // The drawing surface is 800 wide during a match and goes back to 640 on exit.
  EXPECT_EQ(b.surface.Width(), 800);
  EXPECT_FALSE(sp.visible);
  EXPECT_EQ(b.host.notices.front(), "Loading ... please wait");
  EXPECT_EQ(b.host.speech.back(), "Battle");

  // 50 frames of 20 ms play one second before the frag count is set by hand.
  for (int i = 0; i < 50; ++i) b.Frame(20);
  b.game.LocalPlayer->Frags = 7;
  // With 7 frags against a limit of 5, CheckWinner names the local player.
  b.game.CheckWinner();
  EXPECT_TRUE(b.game.HasWinner);
  EXPECT_EQ(b.game.WinnerName, "Hero");

  // Clearing music first means the check sees only ExitGame's "stop" and "play 0".
  b.host.music.clear();
  b.game.ExitGame();
  EXPECT_TRUE(b.game.Tanks.empty());
  EXPECT_TRUE(b.game.Decorations.empty());
  EXPECT_TRUE(b.game.StartPoints.empty());
  // ExitGame frees every sprite except the local player, marks that player dead with no frags, and
  // frees all tank slots.
  EXPECT_EQ(b.game.engine.AllCount(), 1);  // the local player alone
  EXPECT_TRUE(b.game.LocalPlayer->Dead);
  EXPECT_EQ(b.game.LocalPlayer->Frags, 0);
  EXPECT_FALSE(b.game.HasWinner);
  EXPECT_EQ(b.world.GameScreen, ScreenMenu);
  EXPECT_EQ(b.host.music, (std::vector<std::string>{"stop", "play 0"}));
  EXPECT_EQ(b.surface.Width(), 640);
  EXPECT_EQ(b.game.TankSlotsUsed, 0);
}

TEST_F(MatchFixture, StartsThatStop) {
  Level("Arena", "// V2\nADDSP 100,100,0\n");
  Tank("Alpha", "1\n0\n");
  splevels.items = {"Arena"};
  splevels.itemIndex = 0;

  // An argument of 2 is the options panel, so no start is attempted.
  b.game.StartGame(2);  // options panel: nothing happens
  EXPECT_TRUE(b.host.notices.empty());

  // With an empty tank list, the start shows the level-file error and returns to the menu with the
  // clock running.
  b.game.StartGame(1);  // no tank types
  EXPECT_EQ(b.host.messageBoxes, (std::vector<std::string>{"-Error- Failed to open Level-File"}));
  EXPECT_EQ(b.world.GameScreen, ScreenMenu);
  EXPECT_TRUE(b.host.clockEnabled);

  tanks.items = {"Alpha"};
  tanks.itemIndex = 0;
  tab.tabIndex = 0;  // join without a session selected
  // An argument of 0 with tab 0 means joining, and no session is selected here.
  b.game.StartGame(0);
  EXPECT_EQ(b.host.errors, (std::vector<std::string>{"Choose a Session first"}));
  EXPECT_TRUE(b.host.clockEnabled);

  // Session names read "level,type,frag limit". The first names a level that is not here; the
  // second has "x1" as its limit.
  b.host.sessionNames = {"Elsewhere,PP,10", "Arena,XX,x1"};
  sessions.items = b.host.sessionNames;
  sessions.itemIndex = 0;
  b.game.StartGame(0);  // level not here
  // For a join, the error text is prefixed with the session's level name.
  EXPECT_EQ(b.host.errors.back(), "Elsewhere: -Error- Failed to open Level-File");
  sessions.itemIndex = 1;
  b.host.messageBoxes.clear();
  b.game.StartGame(0);  // frag limit that is not a number
  EXPECT_EQ(b.host.messageBoxes, (std::vector<std::string>{"-Error- Failed to open Level-File"}));
  // Neither refused join got as far as opening a session.
  EXPECT_TRUE(b.host.sessionsOpened.empty());

  // When hosting, the session name is built from the level, "PP" and the frag limit. openError
  // makes Open fail, and the game returns to the menu as single player.
  tab.tabIndex = 1;  // hosting: the session name, and a session that cannot be opened
  mplevels.items = {"Arena"};
  mplevels.itemIndex = 0;
  mpfrag.value = 15;
  b.host.openError = "no network";
  b.game.StartGame(0);
  EXPECT_EQ(b.host.sessionsOpened, (std::vector<std::string>{"host Arena,PP,15 as Hero"}));
  EXPECT_EQ(b.host.errors.back(), "no network");
  EXPECT_EQ(b.world.GameScreen, ScreenMenu);
  EXPECT_TRUE(b.host.clockEnabled);
  EXPECT_FALSE(b.game.IsMultiplayer);
}

TEST_F(MatchFixture, JoinerStartsAtItsOwnPointAndSendsItsInfo) {
  Level("Arena", "// V2\nADDSP 100,100,0\nADDSP 300,100,64\nADDSP 500,100,128\n");
  Tank("Alpha", "1\n0\n");
  tanks.items = {"Alpha"};
  tanks.itemIndex = 0;
  b.host.sessionNames = {"Arena,PP,3"};
  sessions.items = b.host.sessionNames;
  sessions.itemIndex = 0;
  b.host.sessionHost = false;
  b.host.sessionPlayerId = 4242;
  tab.tabIndex = 0;
  // The joiner is not the host and takes the player id the session gives it.
  b.game.StartGame(0);
  ASSERT_EQ(b.world.GameScreen, ScreenMatch);
  EXPECT_TRUE(b.game.PeerToPeer);
  EXPECT_EQ(b.game.FragLimit, 3);
  EXPECT_EQ(b.game.LocalPlayer->PlayerID, 4242);
  // Tanks was empty, so the joiner takes start point 0 and its heading of 0.
  EXPECT_EQ(b.game.LocalPlayer->HullAngle, 0);  // Tanks was empty: index 0
  ASSERT_FALSE(b.host.sent.empty());
  const auto& info = b.host.sent[0];
  EXPECT_TRUE(info.guaranteed);
  // The info message is 20 bytes followed by "Hero,Alpha", which is 10 bytes, sent guaranteed. It
  // is counted as 34 bytes sent.
  EXPECT_EQ(info.bytes.size(), 20u + 10u);
  EXPECT_EQ(info.bytes[0], 10);
  EXPECT_EQ(std::string(info.bytes.begin() + 16, info.bytes.begin() + 26), "Hero,Alpha");
  EXPECT_EQ(b.game.MsgSent, 1);
  EXPECT_EQ(b.game.BytesSent, 34);

  // Relayed sessions address the server and write the recipient into the message.
  b.game.PeerToPeer = false;
  b.game.ServerId = 99;
  uint8_t block[12] = {5};
  b.game.SendMsg(1234, block, true, 12);
  EXPECT_EQ(b.host.sent.back().toId, 99u);
  EXPECT_EQ(b.host.sent.back().bytes[8], 1234 & 0xFF);
  b.game.IsMultiplayer = false;
  // Outside multiplayer nothing is sent, so MsgSent stays at the 2 messages counted so far.
  b.game.SendMsg(0, block, true, 12);
  EXPECT_EQ(b.game.MsgSent, 2);
}

TEST(MatchLists, AddTankReusesPlaceholders) {
  Battle b;
  TDummy* gone = b.game.engine.Create<TDummy>();
  TForceBot* first = b.game.engine.Create<TForceBot>();
  TForceBot* second = b.game.engine.Create<TForceBot>();
  b.game.AddTank(first);
  b.game.AddTank(gone);
  b.game.AddTank(second);
  // TDummy sprites are left out, and the others keep the order they were added in.
  EXPECT_EQ(b.game.Tanks, (std::vector<TSprite*>{first, second}));
}

TEST(MatchLists, SortScoreLinesByCharacterCodes) {
  std::vector<std::string> lines = {"10 Ann", "9 Bob", "9 bob", "0 Zed", "10 Ann"};
  SortScoreLines(lines);
  // Lines are sorted in descending order by raw character codes. '9' (57) comes before '1' (49)
  // and '0' (48), 'b' (98) before 'B' (66), and duplicates are kept.
  EXPECT_EQ(lines, (std::vector<std::string>{"9 bob", "9 Bob", "10 Ann", "10 Ann", "0 Zed"}));
}

// A scratch folder whose path holds a blank still loads the level's script.
TEST_F(MatchFixture, ScratchFolderWithABlank) {
  // The folder name contains a blank, and the log shows the level's script OPENed through that
  // full path.
  const std::string spaced = b.game.TempDir + "with blank/";
  fs::create_directories(spaced);
  b.game.TempDir = spaced;
  Level("Spaced", kGood);
  ASSERT_TRUE(b.game.LoadLevel("Spaced"));
  EXPECT_TRUE(Logged("ENTER -> Console Command -> OPEN " + spaced + "Auto.KVS"));
  EXPECT_EQ(b.game.StartPoints.size(), 1u);
}

}  // namespace
}  // namespace kv
