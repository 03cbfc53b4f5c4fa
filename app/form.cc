/*
 * Builds the main form and drives its life. The constructor takes the clock, draw target, sound
 * and keyboard from the options, or makes its own. FormCreate then reads the command line and
 * configures the log. FormActivate runs once to load data and start the clock. After that, OnIdle
 * calls IdleTick, which asks the GameClock for a move count and draws whichever screen is current.
 * Every window event runs inside Guarded, which turns an escaping std::exception into a message
 * box. OnCloseQuery runs the exit sequence once, then calls the quit hook.
 */
#include "app/form.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <future>

#include "app/settings.h"
#include "platform/display.h"
#include "platform/flat_ui.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "ui/screens.h"

namespace kv {

namespace {

// Positions count from 1, so Arg(args, 2) is args[1]. A position past the end gives an empty
// string.
std::string Arg(const std::vector<std::string>& args, size_t n) { return n <= args.size() ? args[n - 1] : ""; }

double NowMs() {
  using namespace std::chrono;
  // Steady-clock milliseconds, used here only for the start-up timings and for mixing into the
  // random seed.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The clock, draw target and keyboard must exist before CreateGame copies their pointers into the
// world. FormCreate runs last.
TForm1::TForm1(FormOptions options)
    : options_(std::move(options)),
      settings_(options_.settingsPath.empty() ? SettingsStore::DefaultPath() : options_.settingsPath) {
  ExeDir = options_.exeDir.empty() ? ExecutableDir() : options_.exeDir;
  // File names are appended to ExeDir directly, so it must end in '/'.
  if (ExeDir.back() != '/') ExeDir += '/';

  clock_ = options_.clock;
  if (clock_ == nullptr) {
    ownClock_ = std::make_unique<SystemClock>();
    clock_ = ownClock_.get();
  }
  double t = NowMs();
  // With a headless target there is no window: display_ and flatUi_ stay null. Later code checks
  // display_ to skip window-only work.
  if (options_.headlessTarget != nullptr) {
    headless_ = options_.headlessTarget;
    target_ = headless_;
  } else {
    ownDisplay_ = Display::Create("Kelvandor");
    display_ = ownDisplay_.get();
    display_->SetImageList(&Images);
    target_ = display_;
    ownFlatUi_ = std::make_unique<FlatUi>(display_);
    flatUi_ = ownFlatUi_.get();
  }
  windowMs_ = NowMs() - t;
  t = NowMs();
  sound_ = options_.sound;
  if (sound_ == nullptr) {
    ownSound_ = CreateSdlSound();
    sound_ = ownSound_.get();
  }
  soundMs_ = NowMs() - t;
  keyboard_ = options_.keyboard;
  if (keyboard_ == nullptr) {
    ownKeyboard_ = std::make_unique<SdlKeyboard>();
    keyboard_ = ownKeyboard_.get();
  }
  CreateGame();
  FormCreate();
}

TForm1::~TForm1() {
  // The error display refers to this form.
  net::SetApplicationErrorDisplay(nullptr);
}

UiContext TForm1::Ctx() { return UiContext{Ui, Controls, *game_, GetWorld(), *target_, Images, *this}; }

// --- Start-up and shutdown -----------------------------------------------------

void TForm1::FormCreate() {
  const std::vector<std::string>& args = options_.args;
  // Only the first argument turns on debug mode. The second is both the log file name and the
  // NOLOG/FULLSCREEN switch. For example, "DEBUG FULLSCREEN" keeps full screen and also writes to
  // a log file named FULLSCREEN.
  DebugMode = UpperCase(Arg(args, 1)) == "DEBUG";
  LogFileName = Arg(args, 2);
  if (LogFileName.empty()) LogFileName = ".\\Debug.LOG";
  NoLog = UpperCase(Arg(args, 2)) == "NOLOG";
  std::string logPath = NativePath(LogFileName);
  if (!options_.workDir.empty() && logPath.front() != '/') logPath = options_.workDir + "/" + logPath;
  Log.Configure(DebugMode, NoLog, logPath);

  // The log must be configured before the first line, because Write drops every line while
  // disabled.
  DebugLog("Session Start " + LogDateTime());
  DebugLog("ENTER -> FormCreate");
  // A window (mode 1) is used only in debug mode without FULLSCREEN. Every other case gets mode 0,
  // which SetWindowMode turns into full screen.
  if (DebugMode && UpperCase(Arg(args, 2)) != "FULLSCREEN")
    SetWindowMode(1, false);
  else
    SetWindowMode(0, false);
}

void TForm1::FormActivate() {
  if (activated_) return;
  activated_ = true;
  try {
    LoadVariables();
    // The draw surface initialises itself when the window first shows.
    if (display_ != nullptr && !display_->Initialized()) {
      // The draw surface initialises itself when the window first shows. The
      // data loads meanwhile on a second thread: neither touches the other's
      // state (the display builds the pictures' textures when it next draws).
      display_->SetImageList(nullptr);
      // The future is waited on in every path. If Reinitialize fails, the wait comes before the
      // rethrow. Otherwise get() waits and rethrows any loading error into the outer catch.
      auto loading = std::async(std::launch::async, [this] { LoadRessoucres(); });
      const double t = NowMs();
      try {
        display_->Reinitialize();
      } catch (...) {
        loading.wait();
        throw;
      }
      surfaceMs_ = NowMs() - t;
      loading.get();
      display_->SetImageList(&Images);
    } else {
      // Headless, or with the surface already up, loading runs on this thread.
      LoadRessoucres();
    }
  } catch (const std::exception& e) {
    // A damaged archive or a missing playlist: nothing can be played.
    DebugLog(std::string("FormActivate -> ") + e.what());
    ShowMessage("Some needed files are missing");
    // Terminated makes OnActivate call Quit. Settings, clock priming and music are all skipped.
    terminated_ = true;
    return;
  }
  LoadRegistrySettings();
  SetClockInterval(16);
  // ClockEnabled was set in LoadVariables. Priming here lets the first idle pass draw at once.
  Clock_.Prime(clock_->Now());
  PlaySpeech("Kelvandor");
  PlayMusic(1);
  // Debug mode skips the credits screen and starts in the menu.
  if (DebugMode) GetWorld().GameScreen = ScreenMenu;
}

void TForm1::LoadVariables() {
  DebugLog("ENTER -> LoadVariables");
  // A private scratch folder for extracted archive members, removed at exit.
  scratch_ = std::make_unique<ScratchDir>();
  TempDir = scratch_->Path();
  // A fixed seed from the options makes runs repeatable. Otherwise the game clock and the steady
  // clock in microseconds are combined by XOR.
  Rnd.Seed(options_.seed != 0 ? options_.seed : (static_cast<uint64_t>(clock_->Now()) ^ static_cast<uint64_t>(NowMs() * 1000)));
  // This replaces the size FormCreate's SetWindowMode chose, without reinitialising the display.
  SetSurfaceSize(640, 480, false);
  for (TFlatPanel* panel : {&Controls.MPPanel, &Controls.SPPanel, &Controls.OPPanel}) {
    panel->left = 140;
    panel->top = 160;
    panel->visible = false;
  }
  // SPPanel in front, and the join page in front of the host page.
  int top = 0;
  // SPPanel gets the highest z-order of the three plus one. For example, orders 2, 5 and 3 give
  // SPPanel 6.
  for (TFlatPanel* panel : {&Controls.MPPanel, &Controls.OPPanel, &Controls.SPPanel}) top = std::max(top, panel->zOrder);
  Controls.SPPanel.zOrder = top + 1;
  // The join page goes one above whichever of the two pages is higher.
  Controls.joinpanel.zOrder = std::max(Controls.joinpanel.zOrder, Controls.hostpanel.zOrder) + 1;
  Controls.ChatEdit.left = 100;
  Controls.ChatEdit.top = 20;
  InitGameWorld();
  Ui.ScoreLines.clear();
  Ui.ChatLog.clear();
  Ui.ChatLogVisible = true;
  GetWorld().GameScreen = ScreenCredits;
  Ui.MenuSelection = 1;
  // The clock runs from here. PlayMusic, Guarded and ErrorMsg pause it temporarily and restore
  // this state afterwards.
  Clock_.ClockEnabled = true;
}

void TForm1::LoadRessoucres() {
  // The loader logs through this form and fills times_ for the first-frame timing report.
  ResourceContext ctx{ExeDir, TempDir, Images, *sound_, Controls, Res,
                      [this](const std::string& line) { DebugLog(line); }, &times_};
  kv::LoadRessoucres(ctx);
}

bool TForm1::FormCloseQuery() {
  ShowNotice("Exiting ... please wait");
  DebugLog("Deleting tempoary MOD-files");
  // Files are deleted only when a playlist was read and a scratch folder exists.
  if (Res.HavePlaylist && !TempDir.empty()) {
    for (const std::string& line : Res.Playlist) {
      const std::string name = GetField(line, ',', 1);
      // Only plain file names inside the scratch folder are deleted.
      if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) continue;
      DeleteFileNoCase(TempDir + name);
    }
  }
  if (!TempDir.empty()) DeleteFileNoCase(TempDir + "Playlist.txt");
  DebugLog("Closing recent DXPlay connection");
  // The network session is left before the settings are saved.
  GameCloseSession();
  SaveRegistrySettings();
  DebugLog("Session End (FormCloseQuery) " + LogDateTime());
  DebugLog("-");
  DebugLog("-");
  // Returns true unconditionally. An exception from the steps above still propagates to the
  // caller.
  return true;
}

// --- Clock and frames ------------------------------------------------------------

void TForm1::IdleTick() {
  // Tick only ever sets SecondElapsed to true. This method does not clear it.
  const int32_t moveCount = Clock_.Tick(clock_->Now(), GetWorld().SecondElapsed);
  if (moveCount > 0) RunFrame(moveCount);
}

int32_t TForm1::MsUntilNextFrame() { return Clock_.MsUntilDue(clock_->Now()); }

// The screens are tested one after another, not with else. A screen change made while one block
// draws is therefore handled by a later block in the same frame.
void TForm1::RunFrame(int32_t moveCount) {
  // While the target cannot draw, nothing is drawn and the match does not advance.
  if (!target_->CanDraw()) return;
  target_->Clear();
  World& world = GetWorld();
  UiContext ctx = Ctx();
  if (world.GameScreen == ScreenCredits) {
    SetCursorVisible(true);
    // Credits run every 66 ms and the menu every 16 ms. The match uses interval 0: divisor 1, a
    // frame on every idle pass, and a move count equal to the elapsed milliseconds (at least 1).
    SetClockInterval(66);
    DrawCreditsScreen(ctx);
  }
  if (world.GameScreen == ScreenMatch) {
    SetClockInterval(0);
    SetCursorVisible(false);
    // Keyboard state is not refreshed while the chat line has focus.
    if (!ChatEditFocused()) keyboard_->Update();
    GameFrameStep(moveCount);
    if (world.SecondElapsed) MatchBookkeeping(ctx);
    DrawMatchOverlay(ctx, moveCount);
  }
  if (world.GameScreen == ScreenMenu) {
    SetClockInterval(16);
    SetCursorVisible(true);
    Controls.ChatEdit.visible = false;
    Controls.SPPanel.visible = true;
    Controls.OPPanel.visible = true;
    Controls.MPPanel.visible = true;
    // A true result ends the frame early, with no debug overlay, panels or Flip.
    if (DrawMenuScreen(ctx, moveCount)) return;
  }
  if (Ui.ShowDebugInfo) DrawDebugOverlay(ctx);
  // Panels are drawn only when there is a window. Headless frames skip them.
  if (flatUi_ != nullptr) {
    flatUi_->BeginFrame(target_->Width(), target_->Height());
    DrawPanels(ctx, *flatUi_);
    flatUi_->EndFrame();
  }
  target_->Flip();
  // The timing report is printed only for the first frame that is actually flipped.
  if (!firstFrameReported_) ReportFirstFrame();
}

void TForm1::ReportFirstFrame() {
  firstFrameReported_ = true;
  if (!options_.timing) return;
  const double first = NowMs() - options_.processStartMs;
  std::fprintf(stderr,
               "timing: first frame %.1f ms; window %.1f ms, sound device %.1f ms, draw surface %.1f ms, resources "
               "%.1f ms (archive extraction %.1f, picture decoding %.1f, sound decoding %.1f)\n",
               first, windowMs_, soundMs_, surfaceMs_, times_.total, times_.extract, times_.pictures, times_.sounds);
}

// --- Settings ---------------------------------------------------------------------

void TForm1::LoadRegistrySettings() {
  kv::LoadRegistrySettings(settings_, Controls, Ui, [this](const std::string& line) { DebugLog(line); });
}

void TForm1::SaveRegistrySettings() {
  kv::SaveRegistrySettings(settings_, Controls, Ui, [this](const std::string& line) { DebugLog(line); });
}

// --- Display modes ------------------------------------------------------------------

void TForm1::SetSurfaceSize(int32_t width, int32_t height, bool reinit) {
  DebugLog("ENTER -> SetSurfaceSize " + std::to_string(width) + "," + std::to_string(height));
  if (display_ != nullptr) {
    display_->SetSurfaceSize(width, height);
    if (reinit) display_->Reinitialize();
  } else {
    // Headless: only the recording target is resized, so reinit has no effect.
    headless_->Resize(width, height);
  }
}

void TForm1::SetWindowMode(uint8_t mode, bool reinit) {
  DebugLog("ENTER -> SetWindowMode");
  // Other mode values keep the current mode but still reapply the surface size.
  if (mode == 0 || mode == 1) {
    windowMode_ = mode;
    if (display_ != nullptr) display_->SetFullScreen(mode == 0);
  }
  if (Ui.LowRes)
    SetSurfaceSize(640, 480, false);
  else
    SetSurfaceSize(800, 600, false);
  // The display is reinitialised once, after both the mode and the size have changed.
  if (reinit && display_ != nullptr) display_->Reinitialize();
}

void TForm1::SetWaitVBlank(bool on) {
  if (display_ != nullptr) display_->SetWaitVBlank(on);
}

// Without a display, vertical-blank waiting always reads as on.
bool TForm1::WaitVBlank() const { return display_ != nullptr ? display_->WaitVBlank() : true; }

void TForm1::SetCursorVisible(bool visible) {
  if (display_ != nullptr) display_->SetCursorVisible(visible);
}

// --- Window events ----------------------------------------------------------------

// An error escaping a handler or a frame is shown in a message box and the
// game goes on, as an application's default error handler does.
template <typename Fn>
void TForm1::Guarded(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    // The clock is paused while the box is shown, then put back to its former state.
    const bool clockWas = Clock_.ClockEnabled;
    Clock_.ClockEnabled = false;
    ShowMessage(e.what());
    Clock_.ClockEnabled = clockWas;
  }
}

void TForm1::OnMouseMove(int x, int y) {
  Guarded([&] {
    UiContext ctx = Ctx();
    DXDrawMouseMove(ctx, x, y);
  });
}

void TForm1::OnMouseDown(uint8_t button, int x, int y) {
  Guarded([&] {
    UiContext ctx = Ctx();
    kv::DXDrawMouseDown(ctx, button, x, y);
  });
}

void TForm1::OnMouseUp(uint8_t button, int x, int y) {
  Guarded([&] {
    UiContext ctx = Ctx();
    DXDrawMouseUp(ctx, button, x, y);
  });
}

void TForm1::OnDblClick() {
  Guarded([&] {
    UiContext ctx = Ctx();
    DXDrawDblClick(ctx);
  });
}

void TForm1::OnKeyDown(int virtualKey) {
  Guarded([&] {
    UiContext ctx = Ctx();
    FormKeyDown(ctx, virtualKey);
  });
}

void TForm1::OnKeyPress(char cp1252) {
  Guarded([&] { FormKeyPress(cp1252); });
}

void TForm1::OnActivate() {
  FormActivate();
  // Quit is called here only when start-up failed.
  if (terminated_) Quit();
}

void TForm1::OnCloseQuery() {
  // closing_ is set after the exit sequence, whether it succeeds or throws. A repeated close
  // request skips the sequence but still quits.
  if (!closing_) {
    // The window closes even when the exit sequence fails half-way.
    Guarded([&] { FormCloseQuery(); });
    closing_ = true;
  }
  closeRequested_ = true;
  Quit();
}

int TForm1::OnIdle() {
  Guarded([&] { IdleTick(); });
  // The loop can wait this long before the next idle pass. The value is -1 while the clock is
  // disabled.
  return MsUntilNextFrame();
}

void TForm1::CloseForm() { OnCloseQuery(); }

void TForm1::Quit() {
  // Without a hook, Quit does nothing.
  if (quitHook_) quitHook_();
}

// --- Shared helpers ---------------------------------------------------------------

void TForm1::DebugLog(const std::string& text) { Log.Write(text); }

void TForm1::SetStatusMessage(const std::string& text) { kv::SetStatusMessage(Ui, text); }

void TForm1::SetMenuInfo(const std::string& text) { kv::SetMenuInfo(Ui, text); }

void TForm1::FocusChatEdit() {
  Controls.ChatEdit.focused = true;
  if (flatUi_ != nullptr) flatUi_->Focus(Controls.ChatEdit);
}

bool TForm1::ChatEditFocused() const {
  // A hidden chat line never counts as focused, even if its flag is still set.
  if (!Controls.ChatEdit.visible) return false;
  // With a drawing layer, that layer decides focus. Headless, the flag set by FocusChatEdit
  // decides.
  return flatUi_ != nullptr ? flatUi_->EditHasFocus(Controls.ChatEdit) : Controls.ChatEdit.focused;
}

void TForm1::DrawFontText(uint8_t mode, int x, int y, const std::string& text) {
  kv::DrawFontText(*target_, Images, mode, x, y, text);
}

void TForm1::DXDrawMouseDown(uint8_t button) {
  UiContext ctx = Ctx();
  // Uses the last mouse position recorded in the world.
  kv::DXDrawMouseDown(ctx, button, GetWorld().MouseX, GetWorld().MouseY);
}

void TForm1::ShowMessage(const std::string& text) {
  // An injected handler, such as one from a test, replaces the on-screen box.
  if (options_.messageBox)
    options_.messageBox(text);
  else
    ShowMessageBox("Kelvandor", text);
}

}  // namespace kv
