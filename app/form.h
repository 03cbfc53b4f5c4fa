#pragma once
// The main form TForm1: owns the window (or, headless, a recording draw
// target), the pictures, the sounds, the keyboard, the settings, the scratch
// folder, the random source, the clock, the match and the screen state. It
// runs start-up and shutdown, paces and dispatches frames, switches display
// modes and plays sound, and answers what the screens and the match ask of it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/debug_log.h"
#include "app/game_clock.h"
#include "app/game_link.h"
#include "app/resources.h"
#include "net/lobby.h"
#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/image_list.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "ui/ui_state.h"

namespace kv {

class Display;
class SoundSystem;
class Keyboard;
class FlatUi;

// What a form is built with. Anything left empty is made by the form itself:
// the system clock, a window, SDL sound and keyboard, the default settings
// file, message boxes on screen.
struct FormOptions {
  std::vector<std::string> args;  // command-line arguments after the program name
  std::string exeDir;             // folder of the data set, ending in '/'
  std::string workDir;            // folder a relative log file name refers to ("" = current)
  std::string settingsPath;       // "" = SettingsStore::DefaultPath()
  Clock* clock = nullptr;
  RecordingDrawTarget* headlessTarget = nullptr;  // set: no window at all
  SoundSystem* sound = nullptr;
  Keyboard* keyboard = nullptr;
  std::function<void(const std::string&)> messageBox;
  uint64_t seed = 0;   // 0 = seed from the clock
  bool timing = false;  // print start-up timing to stderr
  double processStartMs = 0;  // steady-clock time of process start, for the timing report
  // The network under the session object and the queue its arrivals are
  // handed over through (null: the real network, the process's queue).
  net::TransportFactory* transport = nullptr;
  MainThreadQueue* mainQueue = nullptr;
};

// Music state: whether the output is open, and the last song started.
struct MusicState {
  bool MusicOn = false;
  int32_t CurrentSong = 0;
};

class TForm1 final : public GameHost, public UiHost, public FormEvents, public net::ProtocolHost {
 public:
  explicit TForm1(FormOptions options);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // --- Start-up and shutdown -------------------------------------------------
  void FormCreate();
  // The one-time start-up sequence (later calls do nothing). When loading
  // fails the start-up message is shown and Terminated() becomes true.
  void FormActivate();
  void LoadVariables();
  void LoadRessoucres();
  // The orderly exit; always allows the window to close.
  bool FormCloseQuery();

  // --- Clock and frames ----------------------------------------------------------
  void SetClockInterval(int32_t n) { Clock_.SetClockInterval(n); }
  // One idle pass: runs a frame when one is due.
  void IdleTick();
  void RunFrame(int32_t moveCount);
  // Milliseconds until a frame is due (-1 while the clock is disabled).
  int32_t MsUntilNextFrame();

  // --- Settings --------------------------------------------------------------------
  void LoadRegistrySettings();
  void SaveRegistrySettings() override;
  bool LowRes() override { return Ui.LowRes; }

  // --- Display modes -------------------------------------------------------------
  void SetSurfaceSize(int32_t width, int32_t height, bool reinit) override;
  void SetWindowMode(uint8_t mode, bool reinit) override;

  // --- Audio -------------------------------------------------------------------------
  void PlaySpeech(const std::string& name) override;
  void PlaySound(const std::string& name) override;
  void PlayMusic(int32_t index) override;
  void StopMusic() override;
  void FormKeyPress(char key);

  // --- Window events (from the main loop) ------------------------------------------
  void OnActivate() override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(uint8_t button, int x, int y) override;
  void OnMouseUp(uint8_t button, int x, int y) override;
  void OnDblClick() override;
  void OnKeyDown(int virtualKey) override;
  void OnKeyPress(char cp1252) override;
  // Runs FormCloseQuery (once) and asks the loop to end.
  void OnCloseQuery() override;
  int OnIdle() override;
  // Called when the main loop should end (the window closed, or start-up failed).
  void SetQuitHook(std::function<void()> hook) { quitHook_ = std::move(hook); }

  // --- Shared helpers ----------------------------------------------------------------
  void DebugLog(const std::string& text) override;
  void SetStatusMessage(const std::string& text) override;
  void SetMenuInfo(const std::string& text);

  // --- UiHost --------------------------------------------------------------------------
  void CloseForm() override;
  void SetWaitVBlank(bool on) override;
  bool WaitVBlank() const override;
  int32_t Fps() const override { return Clock_.Fps; }
  void FocusChatEdit() override;
  bool ChatEditFocused() const override;

  // --- GameServices / GameHost -----------------------------------------------------
  void DrawFontText(uint8_t mode, int x, int y, const std::string& text) override;
  void DXDrawMouseDown(uint8_t button) override;
  uint32_t LocalSessionPlayerId() override;
  bool IsSessionHost() override;
  void SessionSendMessage(uint32_t toId, const void* data, bool guaranteed, int32_t size) override;
  void ShowNotice(const std::string& text) override;
  void MessageBox(const std::string& text) override;
  void ErrorMsg(const std::string& text) override;
  void SetClockEnabled(bool enabled) override { Clock_.ClockEnabled = enabled; }
  bool ClockEnabled() override { return Clock_.ClockEnabled; }
  void OpenSession(bool newSession, const std::string& name, const std::string& player) override;
  std::vector<std::string> SessionNames() override;
  void CloseSession() override;
  void OnBattleBegun() override;
  void OnMatchExited() override;

  // --- Lobby and message protocol ------------------------------------------------
  // A fresh session object (start-up and the end of every match).
  void InitDirectPlay();
  // "Search for sessions" on the join page.
  void FlatButton1Click() override;
  void AddChatLine(const std::string& line) override;
  void ResetPickupRespawnCounter() override;
  net::Lobby& GetLobby() { return *lobby_; }

  // --- State, read by tests and the main loop -------------------------------------
  bool Terminated() const { return terminated_; }
  bool CloseRequested() const { return closeRequested_; }
  int ExitCode() const { return 0; }
  bool Activated() const { return activated_; }
  uint8_t WindowMode() const { return windowMode_; }
  Display* GetDisplay() { return display_; }
  const ResourceTimes& Times() const { return times_; }
  // The option panels' drawing layer (null while there is none).
  FlatUi* GetFlatUi() { return flatUi_; }

  std::string ExeDir, TempDir;
  bool DebugMode = false, NoLog = false;
  std::string LogFileName;
  GameClock Clock_;
  DebugLogFile Log;
  ResourceState Res;
  MusicState Music;
  UiState Ui;
  FormControls Controls;
  ImageList Images;
  Random Rnd;

  World& GetWorld();
  Game& GetGame() { return *game_; }
  DrawTarget& Target() { return *target_; }
  SoundSystem& Sound() { return *sound_; }
  SettingsStore& Settings() { return settings_; }
  UiContext Ctx();

 private:
  void CreateGame();
  void InitGameWorld();
  void GameFrameStep(int32_t moveCount);
  void GameCloseSession();
  void SetLocalWeapon(int32_t weapon);
  void SetCursorVisible(bool visible);
  void ShowMessage(const std::string& text);
  void ReportFirstFrame();
  void Quit();
  template <typename Fn>
  void Guarded(Fn&& fn);

  FormOptions options_;
  std::unique_ptr<Clock> ownClock_;
  std::unique_ptr<Display> ownDisplay_;
  std::unique_ptr<SoundSystem> ownSound_;
  std::unique_ptr<Keyboard> ownKeyboard_;
  std::unique_ptr<ScratchDir> scratch_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<net::Lobby> lobby_;  // after game_: it goes first
  Clock* clock_ = nullptr;
  Display* display_ = nullptr;
  std::unique_ptr<FlatUi> ownFlatUi_;
  FlatUi* flatUi_ = nullptr;
  RecordingDrawTarget* headless_ = nullptr;
  DrawTarget* target_ = nullptr;
  SoundSystem* sound_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  SettingsStore settings_;
  ResourceTimes times_;
  double windowMs_ = 0, soundMs_ = 0, surfaceMs_ = 0;  // start-up timing
  bool activated_ = false;
  bool terminated_ = false;
  bool closeRequested_ = false;
  bool closing_ = false;
  bool firstFrameReported_ = false;
  uint8_t windowMode_ = 1;
  std::function<void()> quitHook_;
};

}  // namespace kv
