#pragma once
// A match: the sprite world and the state around it, the match flow (start,
// battle, exit), levels and their script, and tank types.
#include <cstdint>
#include <string>
#include <vector>

#include "match/game_host.h"
#include "match/match_controls.h"
#include "sprites/engine.h"
#include "sprites/scenery.h"
#include "sprites/tanks.h"
#include "sprites/weapon.h"
#include "sprites/world.h"

namespace kv {

class Game : public MatchRules {
 public:
  Game();
  ~Game() override;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  World world;
  TDXSpriteEngine engine{world};
  MatchControls controls;
  GameHost* host = nullptr;  // also the world's services; set with SetHost

  // Program folder and scratch folder, both ending in '/'.
  std::string ExeDir;
  std::string TempDir;

  // Match state (the shared parts live in the world).
  std::vector<TSprite*>& Tanks = world.Tanks;
  TPlayersprite*& LocalPlayer = world.LocalPlayer;
  std::vector<TDecore*>& Decorations = world.Decorations;
  std::vector<TStartPoint*>& StartPoints = world.StartPoints;
  TBackgroundSprite*& Background = world.Background;
  int32_t& LevelBorder = world.LevelBorder;
  bool& IsMultiplayer = world.IsMultiplayer;
  bool& PeerToPeer = world.PeerToPeer;
  int32_t& FragLimit = world.FragLimit;
  bool& HasWinner = world.HasWinner;
  std::string& WinnerName = world.WinnerName;
  int32_t BotCount = 0;
  std::string LevelName;
  int32_t NextStartPoint = 0;
  int32_t TankSlotsUsed = 0;
  bool LevelCompatible = false;

  // Network statistics.
  int32_t MsgSent = 0;
  int32_t BytesSent = 0;
  int32_t BytesThisSecond = 0;
  int32_t BytesLastSecond = 0;
  int32_t MsgReceived = 0;
  uint32_t ServerId = 0;
  int32_t PingTime = 0;

  void SetHost(GameHost* h);
  // Creates LocalPlayer once, at start-up.
  void CreateLocalPlayer();

  // menuSelection: 0 multiplayer, 1 single player, 2 options.
  void StartGame(int32_t menuSelection);
  void BeginBattle();
  void ExitGame();
  void AddTank(TSprite* tank);
  int32_t GetPlayerID() override;
  TStartPoint* GetStartPoint() override;
  bool LoadLevel(const std::string& name);
  void ConsoleCommand(const std::string& line);
  void LoadTank(const std::string& name, TTank& tank);
  void SendMsg(int32_t toID, void* message, bool guaranteed, int32_t size) override;
  // One match frame of the sprite world: move, remove the dead, draw.
  void FrameStep(int32_t moveCount);
  // The frag-limit test of a match frame: the last tank in list order with
  // at least FragLimit frags names the winner.
  void CheckWinner();

  // Deepest nesting of the script's OPEN command.
  static constexpr int kMaxOpenDepth = 16;

 private:
  void Log(const std::string& text);
  void RunCommand(const std::string& line, int depth);
  void RunScriptFile(const std::string& file, int depth);
  // Leaves a start that cannot go on: message box, clock back on, menu.
  void FailStart(const std::string& message);
  // Hosts or joins through the form; on failure reports it, leaves the start
  // and returns false.
  bool OpenSessionOrLeave(bool newSession, const std::string& name, const std::string& player);
  bool scriptFailed_ = false;
};

// A level or tank name from a list or a session: a plain file name, never a path.
bool IsPlainName(const std::string& name);

}  // namespace kv
