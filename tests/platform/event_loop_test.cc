// The main loop on a real SDL event queue: which handler sees which event,
// work from other threads, and sleeping while no frame is due.
#include "platform/event_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/flat_ui.h"
#include "platform/keyboard.h"
#include "platform/main_queue.h"

namespace kv {
namespace {

// Keeps the video subsystem up for the whole run, so that every test's
// window opens on the same connection.
class VideoEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
const auto* const kVideo = ::testing::AddGlobalTestEnvironment(new VideoEnvironment);

// Presses, keys and the rest in order; pointer moves apart (a real X server
// adds its own when the window appears under the pointer).
struct Recorder : FormEvents {
  std::string log;
  std::vector<std::pair<int, int>> moves;
  bool Moved(int x, int y) const { return std::find(moves.begin(), moves.end(), std::pair{x, y}) != moves.end(); }
  int idles = 0;
  std::function<int()> idle = [] { return -1; };
  void OnActivate() override { log += "activate;"; }
  void OnMouseMove(int x, int y) override { moves.emplace_back(x, y); }
  void OnMouseDown(uint8_t b, int x, int y) override {
    log += "down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) + ";";
  }
  void OnMouseUp(uint8_t b, int, int) override { log += "up " + std::to_string(b) + ";"; }
  void OnDblClick() override { log += "dbl;"; }
  void OnKeyDown(int key) override { log += "key " + std::to_string(key) + ";"; }
  void OnKeyPress(char c) override { log += std::string("char ") + c + ";"; }
  void OnCloseQuery() override { log += "close;"; }
  int OnIdle() override {
    ++idles;
    return idle();
  }
};

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_RENDER_DRIVER", "software", 0);
    display_ = Display::Create("Kelvandor");
    display_->Reinitialize();
    ui_ = std::make_unique<FlatUi>(display_.get());
    loop_ = std::make_unique<MainLoop>(*display_, form_, ui_.get());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    loop_.reset();
    ui_.reset();
    display_.reset();
  }

  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void Button(bool down, uint8_t button, int x, int y, uint8_t clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = display_->WindowId();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = display_->WindowId();
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void KeyDown(SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = display_->WindowId();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    Push(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    Push(e);
  }
  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = display_->WindowId();
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    Push(e);
  }
  // One menu frame with a panel at (140, 160) and the chat line.
  void UiFrame() {
    ui_->BeginFrame(display_->Width(), display_->Height());
    ui_->Panel(panel_, [] {});
    ui_->ChatEdit(chat_);
    ui_->EndFrame();
    display_->Flip();
  }

  Recorder form_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<FlatUi> ui_;
  std::unique_ptr<MainLoop> loop_;
  TFlatPanel panel_{{"SPPanel", 140, 160, 267, 253, true}, 0};
  TFlatEdit chat_{{"ChatEdit", 100, 20, 181, 19, true}, "", 200, false};
};

TEST_F(EventLoopTest, MouseEventsReachTheFormUnlessAPanelLiesThere) {
  UiFrame();
  Move(10, 20);
  Button(true, SDL_BUTTON_RIGHT, 10, 20);
  Button(false, SDL_BUTTON_RIGHT, 10, 20);
  Button(true, SDL_BUTTON_LEFT, 11, 21, 1);
  Button(false, SDL_BUTTON_LEFT, 11, 21, 1);
  Button(true, SDL_BUTTON_LEFT, 11, 21, 2);  // the second click of a double click
  Button(false, SDL_BUTTON_LEFT, 11, 21, 2);
  // On the panel: the form sees none of it.
  Move(200, 200);
  Button(true, SDL_BUTTON_LEFT, 200, 200);
  Button(false, SDL_BUTTON_LEFT, 200, 200);
  loop_->PumpEvents();
  EXPECT_EQ(form_.log, "down 1 10,20;up 1;down 0 11,21;up 0;dbl;down 0 11,21;up 0;");
  EXPECT_TRUE(form_.Moved(10, 20));
  EXPECT_FALSE(form_.Moved(200, 200));

  // A press on the surface keeps its moves and release, even over a panel.
  form_.log.clear();
  Button(true, SDL_BUTTON_LEFT, 100, 100);
  Move(200, 200);
  Button(false, SDL_BUTTON_LEFT, 200, 200);
  loop_->PumpEvents();
  EXPECT_EQ(form_.log, "down 0 100,100;up 0;");
  EXPECT_TRUE(form_.Moved(200, 200));

  // Without the panels (a match frame) the whole surface is the form's.
  display_->Flip();
  form_.log.clear();
  Button(true, SDL_BUTTON_LEFT, 200, 200);
  loop_->PumpEvents();
  EXPECT_EQ(form_.log, "down 0 200,200;");
}

TEST_F(EventLoopTest, KeysReachTheFormFirstAndTypingGoesToTheFocusedEdit) {
  UiFrame();
  KeyDown(SDLK_F4, SDL_SCANCODE_F4);
  KeyDown(SDLK_a, SDL_SCANCODE_A);
  Text("a");
  Text("\xC3\xA9");  // e acute: code page 1252 E9
  loop_->PumpEvents();
  EXPECT_EQ(form_.log, "key 115;key 65;char a;char \xE9;");

  // The chat line has the focus: function keys, ESC and ENTER still reach
  // the form, letters and characters go to the line only.
  ui_->Focus(chat_);
  UiFrame();
  UiFrame();
  form_.log.clear();
  KeyDown(SDLK_F1, SDL_SCANCODE_F1);
  KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  KeyDown(SDLK_a, SDL_SCANCODE_A);
  Text("hi");
  KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN);
  loop_->PumpEvents();
  UiFrame();
  UiFrame();
  EXPECT_EQ(form_.log, "key 112;key 27;key 13;");
  EXPECT_EQ(chat_.text, "hi");
  EXPECT_TRUE(ui_->EditHasFocus(chat_));
}

TEST_F(EventLoopTest, CloseAndQuitEndTheLoop) {
  form_.idle = [this] {
    if (form_.idles == 3) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
    if (form_.log.find("close;") != std::string::npos) loop_->Quit();
    return 0;
  };
  loop_->Run();
  EXPECT_EQ(form_.log, "activate;close;");
  EXPECT_EQ(form_.idles, 4);
}

TEST_F(EventLoopTest, WorkFromAnotherThreadWakesASleepingLoop) {
  // The idle handler asks to sleep until an event comes; only the queued work
  // can end the loop.
  std::thread worker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MainThreadQueue::Instance().Post([this] { loop_->Quit(); });
  });
  const auto start = std::chrono::steady_clock::now();
  loop_->Run();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_LE(form_.idles, 3) << "the loop slept instead of spinning";
}

TEST_F(EventLoopTest, SleepsUntilTheNextFrameIsDue) {
  const auto start = std::chrono::steady_clock::now();
  form_.idle = [&] {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200)) loop_->Quit();
    return 40;
  };
  loop_->Run();
  // About one call per 40 ms; a spinning loop would call it thousands of times.
  EXPECT_GE(form_.idles, 3);
  EXPECT_LE(form_.idles, 30);
}

}  // namespace
}  // namespace kv
