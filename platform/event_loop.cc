/*
 * Turns SDL events into the form's callbacks and the option UI's input, and runs work queued for
 * the main thread. Run pumps every pending event, runs the queue, then asks OnIdle how long until
 * the next frame: zero loops again at once, a negative value waits without limit, and a positive
 * value waits that long. Each mouse button belongs to whichever side got its press, the UI or the
 * form, and its release goes to the same side. While a UI edit wants the keyboard, only the form
 * keys reach the form. Queuing work pushes a wake-up event, so the wait ends early.
 */
#include "platform/event_loop.h"

#include <SDL.h>

#include <atomic>
#include <string>

#include "platform/display.h"
#include "platform/flat_ui.h"
#include "platform/keyboard.h"
#include "platform/main_queue.h"
#include "platform/text.h"

namespace kv {

namespace {

// SDL event type that only wakes a waiting loop (work was queued for the
// main thread).
std::atomic<uint32_t> wakeEventType{0};

// Registers the event type on first use; if registration fails, it falls back to SDL_USEREVENT.
// Dispatch ignores this type in its default case.
uint32_t WakeEventType() {
  uint32_t type = wakeEventType.load();
  if (type == 0) {
    type = SDL_RegisterEvents(1);
    if (type == static_cast<uint32_t>(-1)) type = SDL_USEREVENT;
    wakeEventType.store(type);
  }
  return type;
}

// Gives the indices 0..2 used by the ownership arrays; any other button returns -1 and is ignored.
int ButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// Reads SDL's modifier state at the moment of the call.
int Modifiers() {
  const SDL_Keymod mod = SDL_GetModState();
  int m = 0;
  if (mod & KMOD_CTRL) m |= FlatUi::kCtrl;
  if (mod & KMOD_SHIFT) m |= FlatUi::kShift;
  if (mod & KMOD_ALT) m |= FlatUi::kAlt;
  return m;
}

}  // namespace

MainLoop::MainLoop(Display& display, FormEvents& form, FlatUi* ui)
    : display_(display), form_(form), ui_(ui) {
  // Typed characters arrive as text events, which the game's character
  // handler needs even while no edit has the focus.
  SDL_StartTextInput();
  const uint32_t type = WakeEventType();
  // The hook only pushes the wake-up event; the queued work itself runs in PumpEvents.
  MainThreadQueue::Instance().SetWakeHook([type] {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  });
}

// Removes the hook so that queued work no longer pushes events for a loop that is gone.
MainLoop::~MainLoop() { MainThreadQueue::Instance().SetWakeHook(nullptr); }

// The keys that reach the form even while a UI edit has the keyboard.
bool MainLoop::IsFormKey(int virtualKey) const {
  return (virtualKey >= vk::kF1 && virtualKey <= vk::kF12) || virtualKey == vk::kEscape ||
         virtualKey == vk::kReturn;
}

// Drains every queued event before running pending main-thread work once; returns the number of
// events handled.
int MainLoop::PumpEvents() {
  int handled = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Dispatch(&e);
    ++handled;
  }
  MainThreadQueue::Instance().RunPending();
  return handled;
}

void MainLoop::Run() {
  quit_ = false;
  // OnActivate is called only on the first Run of this loop. quit_ is reset so that Run can be
  // entered again.
  if (!activated_) {
    activated_ = true;
    form_.OnActivate();
  }
  while (!quit_) {
    PumpEvents();
    if (quit_) break;
    const int due = form_.OnIdle();
    if (quit_ || due == 0) continue;
    // Nothing to draw yet: sleep until an event arrives or the frame is due.
    SDL_Event e;
    // An SDL timeout of -1 waits without limit. The event taken by the wait has left the queue, so
    // it is dispatched here; queued work runs at the next PumpEvents.
    if (SDL_WaitEventTimeout(&e, due < 0 ? -1 : due)) Dispatch(&e);
  }
}

void MainLoop::Dispatch(const void* event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window asks the form instead of ending the loop.
      form_.OnCloseQuery();
      break;

    case SDL_MOUSEMOTION: {
      int sx = 0, sy = 0;
      display_.WindowToSurface(e.motion.x, e.motion.y, sx, sy);
      const bool uiDragging = uiOwnsButton_[0] || uiOwnsButton_[1] || uiOwnsButton_[2];
      const bool formDragging = formOwnsButton_[0] || formOwnsButton_[1] || formOwnsButton_[2];
      // The UI always learns the pointer position. The form does not get the motion while the UI
      // holds a button, or while the pointer is over a UI panel and the form holds none, so a drag
      // the form started continues over panels.
      if (ui_) ui_->MouseMove(sx, sy);
      if (uiDragging) break;
      if (!formDragging && ui_ && ui_->CapturesMouseAt(sx, sy)) break;
      form_.OnMouseMove(sx, sy);
      break;
    }

    case SDL_MOUSEBUTTONDOWN: {
      const int b = ButtonIndex(e.button.button);
      if (b < 0) break;
      int sx = 0, sy = 0;
      display_.WindowToSurface(e.button.x, e.button.y, sx, sy);
      if (ui_) ui_->MouseMove(sx, sy);
      // A press over a UI panel belongs to the UI, and the ownership is recorded so that its
      // release goes there too.
      if (ui_ && ui_->CapturesMouseAt(sx, sy)) {
        uiOwnsButton_[b] = true;
        ui_->MouseButton(b, true);
        break;
      }
      formOwnsButton_[b] = true;
      // A second click in quick succession: the double click comes first,
      // then the press itself.
      if (b == 0 && e.button.clicks == 2) form_.OnDblClick();
      form_.OnMouseDown(static_cast<uint8_t>(b), sx, sy);
      break;
    }

    case SDL_MOUSEBUTTONUP: {
      const int b = ButtonIndex(e.button.button);
      if (b < 0) break;
      int sx = 0, sy = 0;
      display_.WindowToSurface(e.button.x, e.button.y, sx, sy);
      if (uiOwnsButton_[b]) {
        uiOwnsButton_[b] = false;
        if (ui_) ui_->MouseButton(b, false);
        break;
      }
      const bool pressedOnSurface = formOwnsButton_[b];
      formOwnsButton_[b] = false;
      // A release whose press was never seen goes to the form unless it falls on a UI panel.
      if (pressedOnSurface || !ui_ || !ui_->CapturesMouseAt(sx, sy)) {
        form_.OnMouseUp(static_cast<uint8_t>(b), sx, sy);
      }
      break;
    }

    case SDL_MOUSEWHEEL:
      // Only the vertical wheel, and only to the UI.
      if (ui_) ui_->MouseWheel(e.wheel.y);
      break;

    case SDL_KEYDOWN: {
      const int vk = SdlKeyToVirtualKey(e.key.keysym.sym);
      const bool editing = ui_ && ui_->WantsKeyboard();
      // A key with no virtual-key mapping is 0 and never reaches the form. The UI gets every key,
      // so its key state stays complete.
      if (vk != 0 && (!editing || IsFormKey(vk))) form_.OnKeyDown(vk);
      if (ui_) ui_->Key(e.key.keysym.scancode, true, Modifiers());
      break;
    }

    case SDL_KEYUP:
      if (ui_) ui_->Key(e.key.keysym.scancode, false, Modifiers());
      break;

    case SDL_TEXTINPUT: {
      const bool editing = ui_ && ui_->WantsKeyboard();
      if (ui_) ui_->Text(e.text.text);
      if (!editing) {
        // The form receives the typed text as CP1252 characters, one call per character, only
        // while no UI edit has the keyboard.
        for (char c : Utf8ToCp1252(e.text.text)) form_.OnKeyPress(c);
      }
      break;
    }

    case SDL_WINDOWEVENT:
      // Leaving the window moves the UI's pointer far off, so no panel stays hovered.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && ui_) ui_->MouseMove(-100000, -100000);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Buttons released while another window had the mouse are never seen.
        for (int b = 0; b < 3; ++b) {
          if (uiOwnsButton_[b] && ui_) ui_->MouseButton(b, false);
          uiOwnsButton_[b] = false;
        }
        // Form-owned buttons are not released here.
        if (ui_) ui_->ReleaseKeys();
      }
      break;

    default:
      break;  // the wake-up event only ends the wait
  }
}

}  // namespace kv
