#pragma once
// The game's main loop: window events go to the form's handlers (and to the
// option panels), work handed over by other threads runs, then the idle
// handler paces frames. When no frame is due the loop sleeps until the next
// event or the due time.
#include <cstdint>

namespace kv {

class Display;
class FlatUi;

// What the main form handles. Mouse positions are back surface coordinates.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  // Once, when the loop starts (the window is about to be shown).
  virtual void OnActivate() {}
  virtual void OnMouseMove(int /*x*/, int /*y*/) {}
  // button: 0 left, 1 right, 2 middle.
  virtual void OnMouseDown(uint8_t /*button*/, int /*x*/, int /*y*/) {}
  virtual void OnMouseUp(uint8_t /*button*/, int /*x*/, int /*y*/) {}
  virtual void OnDblClick() {}
  // Windows virtual-key code. The form sees function keys, ESC and ENTER even
  // while an edit has the keyboard focus.
  virtual void OnKeyDown(int /*virtualKey*/) {}
  // A typed character in code page 1252.
  virtual void OnKeyPress(char /*character*/) {}
  // The window's close button, or the process was asked to end.
  virtual void OnCloseQuery() {}
  // Runs a frame when one is due. Returns the milliseconds until the next one
  // is due: 0 to be called again at once, -1 to sleep until an event comes.
  virtual int OnIdle() { return -1; }
};

class MainLoop {
 public:
  // ui may be null (no option panels).
  MainLoop(Display& display, FormEvents& form, FlatUi* ui);
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs until Quit() is called.
  void Run();
  void Quit() { quit_ = true; }
  bool Quitting() const { return quit_; }

  // Handles every event waiting now and the queued main-thread work, without
  // calling the idle handler. Returns the number of events handled.
  int PumpEvents();

 private:
  void Dispatch(const void* event);
  bool IsFormKey(int virtualKey) const;

  Display& display_;
  FormEvents& form_;
  FlatUi* ui_;
  bool quit_ = false;
  bool activated_ = false;
  // Which side a held button was pressed on: its moves and release go there.
  bool uiOwnsButton_[3] = {false, false, false};
  bool formOwnsButton_[3] = {false, false, false};
};

}  // namespace kv
