/*
 * Records what the match asks of the form in public vectors and counters that a test reads back
 * afterwards, and answers from public fields that the test sets beforehand: sessionPlayerId,
 * sessionHost, lowRes, clockEnabled, sessionNames and openError. Two calls act on real state. The
 * mouse press writes into the shared world and may cycle the local player's weapon. SetSurfaceSize
 * resizes the attached draw target when one is set.
 */
#pragma once
// A silent host for headless matches and tests: records what the match asks
// of the form and answers with plain defaults.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "match/game_host.h"
#include "platform/draw_target.h"
#include "sprites/tanks.h"

namespace kv {

class RecordingHost : public GameHost {
 public:
  explicit RecordingHost(World& world) : world_(world) {}

  // One SessionSendMessage call: the receiver, its own copy of the sent bytes and the delivery
  // flag.
  struct Sent {
    uint32_t toId;
    std::vector<uint8_t> bytes;
    bool guaranteed;
  };

  // GameServices
  void DebugLog(const std::string& text) override {
    // With keepLog off, debug lines are dropped, so a long headless run does not keep growing this
    // vector; keepSounds works the same way for sounds.
    if (keepLog) log.push_back(text);
  }
  void SetStatusMessage(const std::string& text) override { status.push_back(text); }
  void PlaySound(const std::string& name) override {
    if (keepSounds) sounds.push_back(name);
  }
  void PlaySpeech(const std::string& name) override { speech.push_back(name); }
  // The font index is ignored, and each text is stored with its position, e.g. (10, 20, "Go")
  // becomes "10,20 Go".
  void DrawFontText(uint8_t, int x, int y, const std::string& text) override {
    texts.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
  }
  // The surface's right-button press: selects the next weapon.
  void DXDrawMouseDown(uint8_t button) override {
    world_.MouseButtonDown = true;
    world_.LastMouseButton = button;
    // Any button marks the press, but only button 1 cycles the weapon, and only when a local
    // player exists.
    if (button == 1 && world_.LocalPlayer) CycleWeapon(*world_.LocalPlayer);
  }
  uint32_t LocalSessionPlayerId() override { return sessionPlayerId; }
  bool IsSessionHost() override { return sessionHost; }
  void SessionSendMessage(uint32_t toId, const void* data, bool guaranteed, int32_t size) override {
    // The size bytes are copied at once, so the caller may reuse its buffer as soon as the call
    // returns.
    const auto* b = static_cast<const uint8_t*>(data);
    sent.push_back({toId, std::vector<uint8_t>(b, b + size), guaranteed});
  }

  // GameHost
  void PlayMusic(int32_t index) override { music.push_back("play " + std::to_string(index)); }
  void StopMusic() override { music.push_back("stop"); }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  void MessageBox(const std::string& text) override { messageBoxes.push_back(text); }
  void ErrorMsg(const std::string& text) override { errors.push_back(text); }
  void SetSurfaceSize(int32_t width, int32_t height, bool) override {
    // Without an attached surface the size is dropped; the reinit flag is ignored in both cases.
    if (surface) surface->Resize(width, height);
  }
  void SaveRegistrySettings() override { ++settingsSaved; }
  bool LowRes() override { return lowRes; }
  void SetClockEnabled(bool enabled) override { clockEnabled = enabled; }
  bool ClockEnabled() override { return clockEnabled; }
  void OpenSession(bool newSession, const std::string& name, const std::string& player) override {
    // The call is logged before the throw, so a failed open still shows in sessionsOpened, e.g.
    // "join s1 as p1".
    sessionsOpened.push_back((newSession ? "host " : "join ") + name + " as " + player);
    if (!openError.empty()) throw std::runtime_error(openError);
  }
  std::vector<std::string> SessionNames() override { return sessionNames; }
  void CloseSession() override { ++sessionsClosed; }
  void OnBattleBegun() override { ++battlesBegun; }
  void OnMatchExited() override { ++matchesExited; }

  // Optional target for SetSurfaceSize; the host never deletes it.
  RecordingDrawTarget* surface = nullptr;
  bool keepLog = true;
  bool keepSounds = true;
  std::vector<std::string> log, status, sounds, speech, texts, music, notices, messageBoxes, errors,
      sessionsOpened, sessionNames;
  std::vector<Sent> sent;
  uint32_t sessionPlayerId = 0;
  // By default the host answers as the session host with player ID 0, the clock running and the
  // 800 x 600 resolution.
  bool sessionHost = true;
  std::string openError;  // OpenSession throws this when set
  bool clockEnabled = true;
  bool lowRes = false;
  int settingsSaved = 0, sessionsClosed = 0, battlesBegun = 0, matchesExited = 0;

 private:
  // Bound at construction, so the world must outlive this host.
  World& world_;
};

}  // namespace kv
