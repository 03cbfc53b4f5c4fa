/*
 * Runs a match from menu to battle and back. StartGame reads the menu controls, then hosts or
 * joins a session or sets up single player. It extracts the chosen level archive into TempDir,
 * runs the level's script to create walls, decorations and start points, loads tank types into
 * numbered image slots, adds bots, and hands over to BeginBattle. ExitGame undoes all of this and
 * returns to the menu. The shared state is world (engine, images, services), Tanks, StartPoints
 * and TankSlotsUsed. SetHost must come before StartGame, which does nothing without a host.
 */
#include "match/game.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "archive/zlb_archive.h"
#include "platform/files.h"
#include "platform/image_list.h"
#include "platform/random.h"
#include "platform/text.h"
#include "sprites/game_messages.h"

namespace kv {

namespace {

// The same text is reported for every kind of start failure, not only for a missing level file.
const char kFailedLevel[] = "-Error- Failed to open Level-File";
const char kIncompatibleLevel[] =
    "-Error- The provided Level-File is not compatible with this Kelvandor-Release";

// A script error: the level cannot be used.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field that is not a number throws ScriptError, which ends the current script and fails the
// level load.
int32_t Number(const std::string& text) {
  int32_t v = 0;
  if (!TryStrToInt(text, v)) throw ScriptError("not a number: \"" + text + "\"");
  return v;
}

// A missing image list is treated like an unknown name.
int32_t ImageNamed(const World& w, const std::string& name) {
  const int32_t i = w.images ? w.images->IndexOf(name) : -1;
  if (i < 0) throw ScriptError("unknown picture " + name);
  return i;
}

// The file, found without regard to case, must lie directly in `folder`
// (symbolic links resolved): only what the level's own archive put there.
std::string FileInFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  auto found = FindPathNoCase(path);
  if (!found) throw ScriptError("missing file " + path);
  std::error_code ec;
  const fs::path real = fs::canonical(*found, ec);
  if (ec) throw ScriptError("missing file " + path);
  const fs::path root = fs::canonical(folder, ec);
  // canonical resolves links, so a link that points out of the folder gets a different parent and
  // is refused; because the parent must equal the folder exactly, files in subfolders are refused
  // too.
  if (ec || real.parent_path() != root || !fs::is_regular_file(real))
    throw ScriptError("refused file " + path);
  return real.string();
}

}  // namespace

// Refuses empty names, any slash or backslash, and ".." anywhere (so "a..b" is refused as well).
// Callers run this check before a name becomes part of a path.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

Game::Game() {
  world.engine = &engine;
  world.match = this;
}

Game::~Game() = default;

// world.services is this same host; without it Log does nothing and SendMsg only counts.
void Game::SetHost(GameHost* h) {
  host = h;
  world.services = h;
}

void Game::Log(const std::string& text) {
  if (world.services) world.services->DebugLog(text);
}

// Runs once; later calls keep the existing player and its tank definition.
void Game::CreateLocalPlayer() {
  if (LocalPlayer) return;
  LocalPlayer = engine.Create<TPlayersprite>();
  LocalPlayer->TankDef.HullImage = img::kFirstTank;
  LocalPlayer->TankDef.TurretImage = img::kFirstTurret;
  LocalPlayer->PlayerName = "Unnamed";
}

// ---- match flow ------------------------------------------------------------------

bool Game::OpenSessionOrLeave(bool newSession, const std::string& name, const std::string& player) {
  // On failure this has already run ExitGame, so callers must return at once.
  try {
    host->OpenSession(newSession, name, player);
    return true;
  } catch (const std::exception& e) {
    // The session could not be opened: report it and go back to the menu.
    IsMultiplayer = false;
    host->ErrorMsg(e.what());
    host->SetClockEnabled(true);
    ExitGame();
    return false;
  }
}

void Game::FailStart(const std::string& message) {
  if (host) {
    host->MessageBox(message);
    host->SetClockEnabled(true);
  }
  ExitGame();
}

void Game::StartGame(int32_t menuSelection) {
  Log("ENTER -> StartGame");
  // Selection 2 starts nothing. The clock is stopped while loading, and each exit path below turns
  // it back on.
  if (menuSelection == 2 || !host) return;
  MatchControls& c = controls;
  host->SetClockEnabled(false);
  host->StopMusic();
  for (TFlatPanel* p : {c.SPPanel, c.OPPanel, c.MPPanel})
    if (p) p->visible = false;
  host->ShowNotice("Loading ... please wait");
  if (LocalPlayer && c.PlayerNameEdit) LocalPlayer->PlayerName = c.PlayerNameEdit->text;
  const std::string playerName = LocalPlayer ? LocalPlayer->PlayerName : std::string();

  // Tab 1 hosts and tab 0 joins; any selection other than 0 means single player.
  const int32_t tab = c.mptab ? c.mptab->tabIndex : 0;
  if (menuSelection == 0 && tab == 1) {
    // Hosting.
    PeerToPeer = true;
    FragLimit = c.mpfraglimitbox ? c.mpfraglimitbox->value : 0;
    IsMultiplayer = true;
    LevelName = c.mplevelbox ? c.mplevelbox->Selected() : std::string();
    BotCount = 0;
    if (LevelName.empty()) {
      IsMultiplayer = false;
      FailStart(kFailedLevel);
      return;
    }
    // A level "Soak" with a limit of 10 gives "Soak,PP,10"; joiners read field 1 as the level,
    // field 2 as the mode and field 3 as the limit.
    if (!OpenSessionOrLeave(true, LevelName + ",PP," + std::to_string(FragLimit), playerName)) return;
  } else if (menuSelection == 0 && tab == 0) {
    // Joining.
    IsMultiplayer = true;
    BotCount = 0;
    const std::vector<std::string> sessions = host->SessionNames();
    const int32_t index = c.sessionbox ? c.sessionbox->itemIndex : -1;
    if (index < 0 || index >= static_cast<int32_t>(sessions.size())) {
      host->ErrorMsg("Choose a Session first");
      host->SetClockEnabled(true);
      return;
    }
    const std::string& session = sessions[static_cast<size_t>(index)];
    LevelName = GetField(session, ',', 1);
    int32_t fragLimit = 0;
    if (!TryStrToInt(GetField(session, ',', 3), fragLimit)) {
      IsMultiplayer = false;
      FailStart(kFailedLevel);
      return;
    }
    FragLimit = fragLimit;
    // The level name comes from the remote session, so it must be plain and exist locally under
    // Levels/ or the program folder before the session is opened.
    if (!IsPlainName(LevelName) || (!FileExistsNoCase(ExeDir + "Levels/" + LevelName + ".LEV") &&
                                    !FileExistsNoCase(ExeDir + LevelName + ".LEV"))) {
      host->ErrorMsg(LevelName + ": " + kFailedLevel);
      host->SetClockEnabled(true);
      return;
    }
    // Anything other than "PP" selects the server routing in SendMsg.
    PeerToPeer = GetField(session, ',', 2) == "PP";
    if (!OpenSessionOrLeave(false, session, playerName)) return;
    const std::string text = playerName + "," + (c.tankbox ? c.tankbox->Selected() : std::string());
    std::vector<uint8_t> block = msg::TextMessage(msg::MsgPlayerInfo, text);
    // After joining, the player announces its name and tank type to the session with a guaranteed
    // message.
    SendMsg(0, block.data(), true, static_cast<int32_t>(block.size()));
  } else {
    // Single player.
    IsMultiplayer = false;
    FragLimit = c.spfraglimitbox ? c.spfraglimitbox->value : 0;
    BotCount = c.spbotcount ? std::clamp(c.spbotcount->value, 0, 10) : 0;
    LevelName = c.splevelbox ? c.splevelbox->Selected() : std::string();
  }

  // Settings are saved before the level checks, so the choices are kept even when the start then
  // fails.
  host->SaveRegistrySettings();

  // Without a level or a tank type there is nothing to start.
  if (LevelName.empty() || !c.tankbox || c.tankbox->items.empty() || c.tankbox->Selected().empty()) {
    FailStart(kFailedLevel);
    return;
  }
  if (!LoadLevel(LevelName)) {
    FailStart(kFailedLevel);
    return;
  }

  // Resetting the slot count makes each match load its tank types from the first image slots
  // again.
  TankSlotsUsed = 0;
  for (int32_t n = 1; n <= BotCount; ++n) {
    TForceBot* bot = engine.Create<TForceBot>();
    AddTank(bot);
    bot->PlayerName = "Player " + std::to_string(n);
    const auto& types = c.tankbox->items;
    // Without a random source every bot gets the first tank type.
    const int32_t pick = world.random ? world.random->Next(static_cast<int32_t>(types.size())) : 0;
    LoadTank(types[static_cast<size_t>(pick)], bot->TankDef);
    bot->Respawn();
  }

  if (host->LowRes())
    host->SetSurfaceSize(640, 480, true);
  else
    host->SetSurfaceSize(800, 600, true);

  // A joining player starts its start-point search at the number of tanks listed so far, rather
  // than at 0 as the host does.
  if (IsMultiplayer && !host->IsSessionHost()) NextStartPoint = static_cast<int32_t>(Tanks.size());
  BeginBattle();
}

void Game::BeginBattle() {
  AddTank(LocalPlayer);
  if (controls.PlayerNameEdit) LocalPlayer->PlayerName = controls.PlayerNameEdit->text;
  LoadTank(controls.tankbox ? controls.tankbox->Selected() : std::string(), LocalPlayer->TankDef);
  LocalPlayer->Dead = false;
  LocalPlayer->Respawn();
  if (host) {
    host->PlayMusic(-1);
    host->PlaySpeech("Battle");
    host->OnBattleBegun();
  }
  world.MouseButtonDown = false;
  world.GameScreen = ScreenMatch;
  if (host) host->SetClockEnabled(true);
}

void Game::ExitGame() {
  Log("ENTER -> ExitGame");
  if (host) {
    host->SetClockEnabled(false);
    host->SetSurfaceSize(640, 480, true);
    host->ShowNotice("Exiting ... please wait");
  }
  for (TFlatPanel* p : {controls.MPPanel, controls.OPPanel, controls.SPPanel})
    if (p) p->visible = false;
  // The local player survives across matches; it is only marked dead and its frags are reset
  // below.
  for (TSprite* s : engine.Sprites())
    if (s != LocalPlayer) engine.MarkDead(s);
  // Freed now rather than by the next match's first frame, so nothing of
  // this match moves, shoots or explodes into the next one.
  engine.RemoveDead();
  if (host) host->CloseSession();
  NextStartPoint = 0;
  // The border is reset through ConsoleCommand, so an error there is logged rather than thrown.
  ConsoleCommand("BORDER0");
  if (host) host->OnMatchExited();
  world.MouseButtonDown = false;
  TankSlotsUsed = 0;
  if (controls.sessionbox) controls.sessionbox->Clear();
  world.GameScreen = ScreenMenu;
  MsgReceived = 0;
  HasWinner = false;
  Tanks.clear();
  Decorations.clear();
  StartPoints.clear();
  Background = nullptr;
  if (host) {
    host->StopMusic();
    host->PlayMusic(0);
  }
  if (LocalPlayer) {
    LocalPlayer->Dead = true;
    LocalPlayer->Frags = 0;
  }
  MsgSent = BytesSent = BytesThisSecond = BytesLastSecond = 0;
  if (host) host->SetClockEnabled(true);
}

void Game::AddTank(TSprite* tank) {
  for (TSprite*& slot : Tanks) {
    // The first TDummy entry is replaced, keeping its position in the list; the tank is appended
    // only when there is none.
    if (dynamic_cast<TDummy*>(slot)) {
      slot = tank;
      return;
    }
  }
  Tanks.push_back(tank);
}

int32_t Game::GetPlayerID() {
  Log("ENTER -> GetPlayerID");
  return world.random ? world.random->Next(99999999) : 0;
}

TStartPoint* Game::GetStartPoint() {
  Log("ENTER -> GetStartPoint");
  if (StartPoints.empty()) return nullptr;
  // An index out of range wraps to 0: with 3 points, NextStartPoint 3 selects point 0.
  if (NextStartPoint > static_cast<int32_t>(StartPoints.size()) - 1 || NextStartPoint < 0) NextStartPoint = 0;
  TStartPoint* candidate = StartPoints[static_cast<size_t>(NextStartPoint)];
  ++NextStartPoint;
  // A vacant round-robin pick is returned as it is. Otherwise the first vacant point is claimed
  // and marked taken, and if none is vacant the first point is reused.
  if (candidate->Vacant) return candidate;
  for (TStartPoint* sp : StartPoints) {
    if (sp->Vacant) {
      sp->Vacant = false;
      return sp;
    }
  }
  return StartPoints[0];
}

void Game::SendMsg(int32_t toID, void* message, bool guaranteed, int32_t size) {
  if (!IsMultiplayer) return;
  ++MsgSent;
  // Four bytes are added to each message's size, and the counting happens even when there are no
  // services to send through.
  BytesSent += size + 4;
  BytesThisSecond += size + 4;
  if (!world.services) return;
  if (PeerToPeer) {
    world.services->SessionSendMessage(static_cast<uint32_t>(toID), message, guaranteed, size);
  } else {
    // For the server route, bytes 8..11 of the caller's buffer are overwritten with toID, low byte
    // first (0x0102 gives 02 01 00 00), and the message goes to ServerId; messages shorter than 12
    // bytes go unchanged.
    if (size >= 12) {
      auto* bytes = static_cast<uint8_t*>(message);
      for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(toID) >> (8 * i));
    }
    world.services->SessionSendMessage(ServerId, message, guaranteed, size);
  }
}

void Game::FrameStep(int32_t moveCount) {
  engine.MoveAll(moveCount);
  // Dead sprites are removed before drawing, so nothing killed in this step is drawn.
  engine.RemoveDead();
  engine.DrawAll();
}

void Game::CheckWinner() {
  if (FragLimit == 0) return;
  for (TSprite* s : Tanks) {
    // Every tank at or over the limit overwrites WinnerName, so the last such tank in Tanks order
    // is named.
    if (auto* t = dynamic_cast<TTankSprite*>(s); t && t->Frags >= FragLimit) {
      WinnerName = t->PlayerName;
      HasWinner = true;
    }
  }
}

// ---- levels ------------------------------------------------------------------

bool Game::LoadLevel(const std::string& name) {
  Log("ENTER -> LoadLevel " + name);
  // This flag is set only by a script line that is exactly "// V2".
  LevelCompatible = false;
  if (!IsPlainName(name)) return false;
  // The Levels/ folder is searched first, then the program folder.
  auto path = FindPathNoCase(ExeDir + "Levels/" + name + ".LEV");
  if (!path) path = FindPathNoCase(ExeDir + name + ".LEV");
  if (!path) return false;
  try {
    TZLBArchive archive;
    archive.OpenArchive(*path);
    archive.ExtractArchive(TempDir);
    archive.CloseArchive();
  } catch (const std::exception&) {
    return false;
  }

  bool ok = true;
  try {
    if (!world.images) throw ScriptError("no image list");
    world.images->LoadFromFile(img::kBg, FileInFolder(TempDir + "LEVEL.BMP", TempDir));
    // The level's own script runs as an OPEN line would; the file is opened
    // directly so that a scratch folder whose path holds blanks or is long
    // still works (a script line is split at blanks and read to 255 characters).
    const std::string script = TempDir + "Auto.KVS";
    Log("ENTER -> Console Command -> OPEN " + script);
    try {
      // Depth 0 here means the level's own lines run at depth 1, the same as lines reached through
      // an OPEN.
      RunScriptFile(script, 0);
    } catch (const std::exception& e) {
      Log(std::string("COMMAND -> Error (") + e.what() + ")");
      ok = false;
    }
  } catch (const std::exception& e) {
    Log(std::string("LoadLevel -> ") + e.what());
    ok = false;
  }
  // Both files are deleted even when loading failed; pictures named by ADDCUSTOMPICTURE are
  // deleted as each one is loaded.
  DeleteFileNoCase(TempDir + "Level.BMP");
  DeleteFileNoCase(TempDir + "Auto.KVS");
  if (!ok) return false;

  Background = engine.Create<TBackgroundSprite>();
  Background->Image = img::kBg;
  Background->Width = (*world.images)[img::kBg].picture.width;
  Background->Height = (*world.images)[img::kBg].picture.height;
  Background->Collisioned = false;
  Background->SetZ(0);

  // A level nobody can start on is refused like one of another release.
  if (!LevelCompatible || StartPoints.empty()) {
    if (host) host->MessageBox(kIncompatibleLevel);
    return false;
  }
  return true;
}

void Game::ConsoleCommand(const std::string& line) {
  try {
    // Errors are logged and recorded in scriptFailed_ instead of reaching the caller.
    RunCommand(line, 0);
  } catch (const std::exception& e) {
    Log(std::string("COMMAND -> Error (") + e.what() + ")");
    scriptFailed_ = true;
  }
}

void Game::RunScriptFile(const std::string& file, int depth) {
  if (depth >= kMaxOpenDepth) throw ScriptError("OPEN nested too deep: " + file);
  // The target of an OPEN must also lie directly in TempDir.
  const std::string real = FileInFolder(NativePath(file), TempDir);
  for (const std::string& line : ReadLines(real)) RunCommand(line, depth + 1);
}

void Game::RunCommand(const std::string& line, int depth) {
  Log("ENTER -> Console Command -> " + line);
  std::string f[9];
  // The line is split at blanks into fields 1..8; f[0] stays unused and anything past the eighth
  // field is ignored.
  for (uint8_t i = 1; i <= 8; ++i) f[i] = GetField(line, ' ', i);
  f[1] = UpperCase(f[1]);
  // This is an exact whole-line compare, made before the empty and comment checks return.
  if (line == "// V2") LevelCompatible = true;
  if (f[1].empty() || f[1] == "//") return;

  const std::string& cmd = f[1];
  if (cmd == "MAKECOLIMAP") {
    TBackColi* wall = engine.Create<TBackColi>();
    // "MAKECOLIMAP 10,20 30,40" gives X 10, Y 20, width 30, height 40; without a second value in
    // f[3] the wall keeps its default size.
    if (!GetField(f[3], ',', 2).empty()) {
      wall->X = Number(GetField(f[2], ',', 1));
      wall->Y = Number(GetField(f[2], ',', 2));
      wall->Width = Number(GetField(f[3], ',', 1));
      wall->Height = Number(GetField(f[3], ',', 2));
      wall->SetZ(5);
    }
  } else if (cmd == "ADDCUSTOMPICTURE") {
    const int32_t item = ImageNamed(world, f[2]);
    if (!IsPlainName(f[3])) throw ScriptError("refused file " + f[3]);
    const std::string file = FileInFolder(TempDir + f[3], TempDir);
    world.images->LoadFromFile(item, file);
    DeleteFileNoCase(file);
  } else if (cmd == "MAKEFGOBJECT" || cmd == "MAKEDECORE") {
    // The argument order differs: MAKEDECORE takes picture, x, y and is a pickup at Z 5;
    // MAKEFGOBJECT takes x, y, picture at Z 30.
    const bool pickup = cmd == "MAKEDECORE";
    const std::string& picture = pickup ? f[2] : f[4];
    const int32_t image = ImageNamed(world, picture);
    const int32_t x = Number(pickup ? f[3] : f[2]);
    const int32_t y = Number(pickup ? f[4] : f[3]);
    TDecore* decor = engine.Create<TDecore>();
    decor->Image = image;
    decor->Width = (*world.images)[image].PatternWidth();
    decor->Height = (*world.images)[image].PatternHeight();
    decor->Name = picture;
    decor->X = x;
    decor->Y = y;
    decor->SetZ(pickup ? 5 : 30);
    decor->Pickup = pickup;
    if (pickup) decor->PixelCheck = false;
  } else if (cmd == "BORDER0") {
    LevelBorder = 0;
  } else if (cmd == "BORDER1") {
    LevelBorder = 1;
  } else if (cmd == "ADDSP") {
    // For example "ADDSP 100,200,90" makes a point at 100,200 with heading 90.
    const int32_t x = Number(GetField(f[2], ',', 1));
    const int32_t y = Number(GetField(f[2], ',', 2));
    const int32_t h = Number(GetField(f[2], ',', 3));
    TStartPoint* sp = engine.Create<TStartPoint>();
    sp->Image = img::kMinigun;
    sp->Width = 16;
    sp->Height = 16;
    sp->X = x;
    sp->Y = y;
    sp->Heading = h;
    sp->Vacant = true;
    StartPoints.push_back(sp);
  } else if (cmd == "OPEN") {
    // The current depth is passed on, and RunScriptFile adds one, so nesting is bounded by
    // kMaxOpenDepth.
    RunScriptFile(f[2], depth);
  } else {
    Log("COMMAND -> Unknown Command (" + cmd + ")");
  }
}

// ---- tank types ------------------------------------------------------------------

void Game::LoadTank(const std::string& name, TTank& tank) {
  Log("ENTER -> LoadTank " + name);
  std::string path;
  if (IsPlainName(name)) {
    // When both lookups succeed, the file in TANKS/ wins over the one in the program folder.
    if (auto p = FindPathNoCase(ExeDir + name + ".TK"); p && FileExistsNoCase(*p)) path = *p;
    if (auto p = FindPathNoCase(ExeDir + "TANKS/" + name + ".TK"); p && FileExistsNoCase(*p)) path = *p;
  }
  TTank fallback;
  fallback.HullImage = img::kFirstTank;
  fallback.TurretImage = img::kFirstTurret;
  if (LocalPlayer) fallback = LocalPlayer->TankDef;
  // The fallback (the local player's tank, if there is one) is used when no file was found, when
  // all 12 slots are taken, or when there is no image list.
  if (path.empty() || TankSlotsUsed >= 12 || !world.images) {
    tank = fallback;
    return;
  }
  try {
    TZLBArchive archive;
    archive.OpenArchive(path);
    archive.ExtractArchive(TempDir);
    archive.CloseArchive();
    TTank loaded;
    // Each loaded type gets its own image slots, offset by TankSlotsUsed; the slot counts as used
    // only after everything below succeeds.
    loaded.HullImage = img::kFirstTank + TankSlotsUsed;
    loaded.TurretImage = img::kFirstTurret + TankSlotsUsed;
    const std::string hull = FileInFolder(TempDir + "T" + name + ".GIF", TempDir);
    const std::string turret = FileInFolder(TempDir + "U" + name + ".GIF", TempDir);
    const std::string info = FileInFolder(TempDir + "INFO.TXT", TempDir);
    world.images->LoadFromFile(loaded.HullImage, hull);
    world.images->LoadFromFile(loaded.TurretImage, turret);
    const std::vector<std::string> lines = ReadLines(info);
    if (lines.size() < 2) throw ScriptError("INFO.TXT too short");
    loaded.InfoValue = Number(lines[0]);
    // A second line of "0" gives shadow kind 0; any other text gives 1.
    loaded.ShadowKind = lines[1] == "0" ? 0 : 1;
    DeleteFileNoCase(info);
    DeleteFileNoCase(hull);
    DeleteFileNoCase(turret);
    loaded.Name = name;
    ++TankSlotsUsed;
    tank = loaded;
  } catch (const std::exception& e) {
    Log(std::string("LoadTank -> ") + e.what());
    tank = fallback;
  }
}

}  // namespace kv
