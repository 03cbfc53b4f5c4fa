#pragma once
// The flat option controls drawn with Dear ImGui over the back surface: flat
// black, green borders, lime text. The game keeps the state of every control
// (platform/controls.h); this layer draws it each frame and writes the user's
// input back into it. Positions are back surface pixels.
//
// A frame: BeginFrame, then Panel(...) for each panel (its body draws the
// controls, positions relative to the panel), free-standing controls such as
// ChatEdit, then EndFrame. The panels are painted over the game's picture when
// the display flips. Control callbacks (onClick, onTabChanged) run in EndFrame,
// after the frame was laid out.
#include <functional>
#include <memory>

#include "platform/controls.h"

namespace kv {

class Display;

class FlatUi {
 public:
  enum Modifier { kCtrl = 1, kShift = 2, kAlt = 4 };

  // With a display the panels are painted into its back surface on every
  // flip; without one (tests) they are laid out and take input only.
  explicit FlatUi(Display* display);
  ~FlatUi();
  FlatUi(const FlatUi&) = delete;
  FlatUi& operator=(const FlatUi&) = delete;

  // Input, mouse positions in surface coordinates. button: 0 left, 1 right,
  // 2 middle. scancode: SDL scancode.
  void MouseMove(int x, int y);
  void MouseButton(int button, bool down);
  void MouseWheel(int steps);
  void Key(int scancode, bool down, int modifiers);
  void Text(const char* utf8);
  // Forgets every held key (the window lost the focus).
  void ReleaseKeys();

  // Whether a mouse press at (x, y) belongs to the controls: a shown panel or
  // free-standing control lies there, or a drop-down list is open.
  bool CapturesMouseAt(int x, int y) const;
  // The controls use the mouse / keyboard now (an edit has the focus).
  bool WantsMouse() const;
  bool WantsKeyboard() const;
  bool EditHasFocus(const TFlatEdit& edit) const;
  // Gives the edit the keyboard focus from the next frame on.
  void Focus(TFlatEdit& edit);

  void BeginFrame(int surfaceW, int surfaceH);
  // A panel; panels with a higher zOrder lie in front and get the clicks.
  // Inside another panel's body it is a page at its position in the parent.
  void Panel(TFlatPanel& panel, const std::function<void()>& body);
  // The tab strip (the control's rectangle); body draws the page of the
  // current tab, positioned relative to the tab control and not clipped to
  // it, so a page usually lies below the strip inside the same panel.
  void TabControl(TFlatTabControl& tabs, const std::function<void()>& body);
  void Edit(TFlatEdit& edit);
  void Button(TFlatButton& button);
  void SpinEdit(TFlatSpinEditInteger& spin);
  void ComboBox(TFlatComboBox& combo);
  void ListBox(TFlatListBox& list);
  void CheckBox(TFlatCheckBox& check);
  void Label(TFlatLabel& label);
  // The chat line: a free-standing edit in white bold text.
  void ChatEdit(TFlatEdit& edit);
  void EndFrame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
