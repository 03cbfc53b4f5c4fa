#pragma once
// The state a match shares between the sprite world, the match flow and the
// screens around it. One instance, owned by the game; sprites reach it through
// their engine, the screens through the game.
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class ImageList;
class DrawTarget;
class Keyboard;
class Random;
class Clock;
class TSprite;
class TDXSpriteEngine;
class TTankSprite;
class TPlayersprite;
class TDecore;
class TStartPoint;
class TBackgroundSprite;

enum GameScreenKind : uint8_t { ScreenMatch = 0, ScreenCredits = 1, ScreenMenu = 2 };

// What the world asks of the main form around it. The form implements it; the
// headless match runner and tests implement it with silent stand-ins.
class GameServices {
 public:
  virtual ~GameServices() = default;
  virtual void DebugLog(const std::string& text) = 0;
  virtual void SetStatusMessage(const std::string& text) = 0;
  virtual void PlaySound(const std::string& name) = 0;
  virtual void PlaySpeech(const std::string& name) = 0;
  virtual void DrawFontText(uint8_t mode, int x, int y, const std::string& text) = 0;
  // The draw surface's mouse-down handler; the local tank presses the right
  // button itself to move on from an empty weapon.
  virtual void DXDrawMouseDown(uint8_t button) = 0;
  // The session layer: the local player's id (0 while there is no session),
  // whether this machine hosts, and one send.
  virtual uint32_t LocalSessionPlayerId() = 0;
  virtual bool IsSessionHost() = 0;
  virtual void SessionSendMessage(uint32_t toId, const void* data, bool guaranteed, int32_t size) = 0;
};

// What the sprites ask of the match around them: identities, start points
// and the one send routine of network messages. The game implements it.
class MatchRules {
 public:
  virtual ~MatchRules() = default;
  virtual int32_t GetPlayerID() = 0;
  // nullptr when the level has no start point.
  virtual TStartPoint* GetStartPoint() = 0;
  virtual void SendMsg(int32_t toID, void* message, bool guaranteed, int32_t size) = 0;
};

struct World {
  // Platform pieces (not owned).
  ImageList* images = nullptr;
  DrawTarget* target = nullptr;  // the draw surface; its size is the camera's screen
  Keyboard* keyboard = nullptr;
  Random* random = nullptr;
  Clock* clock = nullptr;
  GameServices* services = nullptr;
  TDXSpriteEngine* engine = nullptr;
  MatchRules* match = nullptr;

  // Every tank of the running match in order of addition; an entry may be the
  // placeholder left by a departed remote player (not a tank).
  std::vector<TSprite*> Tanks;
  TPlayersprite* LocalPlayer = nullptr;
  std::vector<TDecore*> Decorations;
  std::vector<TStartPoint*> StartPoints;
  TBackgroundSprite* Background = nullptr;
  int32_t LevelBorder = 0;

  // Match globals.
  bool IsMultiplayer = false;
  bool PeerToPeer = false;
  int32_t FragLimit = 0;
  bool HasWinner = false;
  std::string WinnerName;

  // Screen and input state the sprites read.
  uint8_t GameScreen = ScreenCredits;
  bool SecondElapsed = false;
  bool ShowNames = false;
  bool MouseButtonDown = false;
  uint8_t LastMouseButton = 0;  // 0 left, 1 right, 2 middle
  int32_t MouseX = 0, MouseY = 0;
};

}  // namespace kv
