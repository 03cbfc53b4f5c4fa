#pragma once
// What the match flow asks of the main form beyond what the sprites need.
#include <cstdint>
#include <string>
#include <vector>

#include "sprites/world.h"

namespace kv {

class GameHost : public GameServices {
 public:
  // Music: index -1 plays a random song, 0 the first of the playlist.
  virtual void PlayMusic(int32_t index) = 0;
  virtual void StopMusic() = 0;
  // One line on an otherwise black screen, shown at once.
  virtual void ShowNotice(const std::string& text) = 0;
  // Modal message box.
  virtual void MessageBox(const std::string& text) = 0;
  // Lobby error report.
  virtual void ErrorMsg(const std::string& text) = 0;
  virtual void SetSurfaceSize(int32_t width, int32_t height, bool reinit) = 0;
  virtual void SaveRegistrySettings() = 0;
  // The resolution chosen for matches: true = 640 x 480, false = 800 x 600.
  virtual bool LowRes() = 0;
  virtual void SetClockEnabled(bool enabled) = 0;
  virtual bool ClockEnabled() = 0;
  // Hosts (newSession) or joins the session `name` as `player`. Throws
  // std::exception with a readable text on failure.
  virtual void OpenSession(bool newSession, const std::string& name, const std::string& player) = 0;
  // Names of the sessions found by the last search, in the session list's order.
  virtual std::vector<std::string> SessionNames() = 0;
  // Closes the session and makes a fresh session object.
  virtual void CloseSession() = 0;
  // UI state resets: the battle has begun (MenuClicked, ExitPrompt := false);
  // the match was left (MenuClicked := false; PreviewY := 500).
  virtual void OnBattleBegun() = 0;
  virtual void OnMatchExited() = 0;
};

}  // namespace kv
