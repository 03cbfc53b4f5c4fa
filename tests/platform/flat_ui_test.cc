// The flat controls' behaviour, laid out without a window: clicks, typing,
// limits, tabs, z-order and which input the game's own handlers may see.
#include "platform/flat_ui.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

class FlatUiTest : public ::testing::Test {
 protected:
  FlatUiTest() {
    panel_.left = 140;
    panel_.top = 160;
    panel_.width = 267;
    panel_.height = 253;
    button_.left = 74;
    button_.top = 39;
    button_.width = 109;
    button_.height = 19;
    button_.caption = "Search for sessions";
    button_.onClick = [this] { ++clicks_; };
    spin_.left = 117;
    spin_.top = 75;
    spin_.width = 100;
    spin_.minValue = 5;
    spin_.maxValue = 500;
    spin_.value = 15;
    list_.left = 8;
    list_.top = 120;
    list_.width = 241;
    list_.height = 112;
    list_.items = {"640x480x16Bit", "800x600x16Bit", "third"};
    list_.onClick = [this] { ++listClicks_; };
    edit_.left = 95;
    edit_.top = 9;
    edit_.width = 140;
    check_.left = 41;
    check_.top = 100;
    check_.caption = "Disable music";
  }

  // One frame of the panel with its controls.
  void Frame(const std::function<void()>& extra = nullptr) {
    ui_.BeginFrame(640, 480);
    ui_.Panel(panel_, [this] {
      ui_.Edit(edit_);
      ui_.Button(button_);
      ui_.SpinEdit(spin_);
      ui_.ListBox(list_);
      ui_.CheckBox(check_);
    });
    if (extra) extra();
    ui_.EndFrame();
  }

  // A left click at a surface position, spread over frames as a person would.
  void Click(int x, int y, const std::function<void()>& extra = nullptr) {
    ui_.MouseMove(x, y);
    Frame(extra);
    ui_.MouseButton(0, true);
    Frame(extra);
    ui_.MouseButton(0, false);
    Frame(extra);
    Frame(extra);
  }

  void Type(const char* utf8) {
    ui_.Text(utf8);
    Frame();
  }

  void PressKey(int scancode) {
    ui_.Key(scancode, true, 0);
    Frame();
    ui_.Key(scancode, false, 0);
    Frame();
  }

  FlatUi ui_{nullptr};
  TFlatPanel panel_;
  TFlatButton button_;
  TFlatSpinEditInteger spin_;
  TFlatListBox list_;
  TFlatEdit edit_;
  TFlatCheckBox check_;
  int clicks_ = 0;
  int listClicks_ = 0;
};

TEST_F(FlatUiTest, ClicksActOnTheControlUnderThePointer) {
  Frame();
  Click(140 + 74 + 50, 160 + 39 + 9);  // the button
  EXPECT_EQ(clicks_, 1);

  Click(140 + 8 + 40, 160 + 120 + 20);  // second line of the list
  EXPECT_EQ(list_.itemIndex, 1);
  EXPECT_EQ(listClicks_, 1);
  EXPECT_EQ(list_.Selected(), "800x600x16Bit");

  Click(140 + 41 + 6, 160 + 100 + 6);  // the check box
  EXPECT_TRUE(check_.checked);
  Click(140 + 41 + 6, 160 + 100 + 6);
  EXPECT_FALSE(check_.checked);

  Click(20, 20);  // beside the panel: nothing
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(listClicks_, 1);
}

TEST_F(FlatUiTest, SpinEditStepsAndHoldsTypedValuesWithinItsLimits) {
  Frame();
  const int plusX = 140 + 117 + 100 - 5, minusX = plusX - 19, y = 160 + 75 + 9;
  Click(plusX, y);
  EXPECT_EQ(spin_.value, 16);
  Click(minusX, y);
  Click(minusX, y);
  EXPECT_EQ(spin_.value, 14);

  struct Case {
    const char* typed;
    int value;
  };
  const Case cases[] = {{"20", 20}, {"3", 5}, {"9999", 500}, {"-7", 5}, {"250", 250}};
  for (const Case& c : cases) {
    Click(140 + 117 + 10, y);  // into the number field
    PressKey(SDL_SCANCODE_END);
    for (int i = 0; i < 6; ++i) PressKey(SDL_SCANCODE_BACKSPACE);
    Type(c.typed);
    EXPECT_EQ(spin_.value, c.value) << c.typed;
  }
  spin_.value = 499;
  Click(20, 20);  // leave the field: it shows the game's value again
  Click(plusX, y);
  Click(plusX, y);
  EXPECT_EQ(spin_.value, 500);
}

TEST_F(FlatUiTest, EditTakesTypedTextInTheGamesCodePageUpToItsLimit) {
  edit_.maxLength = 5;
  Frame();
  EXPECT_FALSE(ui_.WantsKeyboard());
  ui_.Focus(edit_);
  EXPECT_TRUE(ui_.WantsKeyboard());
  EXPECT_TRUE(ui_.EditHasFocus(edit_));
  Frame();
  Type("K\xC3\xA9");          // K, e acute
  Type("\xE2\x82\xAC");       // euro sign
  Type("\xE4\xB8\xAD");       // not in the code page: left out
  Type("xyz");                // only two more fit
  EXPECT_EQ(edit_.text, "K\xE9\x80xy");
  EXPECT_TRUE(edit_.focused);

  // ENTER and ESC are the form's: the edit keeps its text and the focus.
  PressKey(SDL_SCANCODE_ESCAPE);
  PressKey(SDL_SCANCODE_RETURN);
  EXPECT_EQ(edit_.text, "K\xE9\x80xy");
  EXPECT_TRUE(ui_.EditHasFocus(edit_));

  PressKey(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(edit_.text, "K\xE9\x80x");

  // Hidden, it loses the focus.
  edit_.visible = false;
  Frame();
  EXPECT_FALSE(ui_.EditHasFocus(edit_));
  EXPECT_FALSE(ui_.WantsKeyboard());
}

TEST_F(FlatUiTest, GameTextIsShownAndKeptInItsCodePage) {
  edit_.text = "Gr\xFC\xDF";  // Gruess with u-umlaut and sharp s
  Frame();
  ui_.Focus(edit_);
  Frame();
  Frame();
  PressKey(SDL_SCANCODE_END);
  Type("e");
  EXPECT_EQ(edit_.text, "Gr\xFC\xDF" "e");
}

TEST_F(FlatUiTest, TabsFollowClicksAndTheGamesChoice) {
  TFlatTabControl tabs;
  tabs.left = 0;
  tabs.top = 0;
  tabs.width = 268;
  tabs.height = 22;
  tabs.tabs = {"Player", "Gfx", "Sounds"};
  int changes = 0;
  tabs.onTabChanged = [&] { ++changes; };
  TFlatPanel options;
  options.left = 140;
  options.top = 160;
  options.width = 268;
  options.height = 253;
  int pageDrawn = -1;
  auto draw = [&] {
    ui_.BeginFrame(640, 480);
    ui_.Panel(options, [&] { ui_.TabControl(tabs, [&] { pageDrawn = tabs.tabIndex; }); });
    ui_.EndFrame();
  };
  draw();
  draw();
  EXPECT_EQ(tabs.tabIndex, 0);
  EXPECT_EQ(changes, 0);

  // The game selects a page: shown, no change event.
  tabs.tabIndex = 2;
  for (int i = 0; i < 3; ++i) draw();
  EXPECT_EQ(tabs.tabIndex, 2);
  EXPECT_EQ(pageDrawn, 2);
  EXPECT_EQ(changes, 0);

  // The user clicks the first tab (top-left of the strip).
  ui_.MouseMove(140 + 12, 160 + 8);
  draw();
  ui_.MouseButton(0, true);
  draw();
  ui_.MouseButton(0, false);
  for (int i = 0; i < 3; ++i) draw();
  EXPECT_EQ(tabs.tabIndex, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pageDrawn, 0);
}

TEST_F(FlatUiTest, ThePanelInFrontGetsTheClickAndKeepsItFromTheGame) {
  TFlatPanel back = panel_, front = panel_;
  back.zOrder = 1;
  front.zOrder = 2;
  TFlatButton backButton = button_, frontButton = button_;
  int backClicks = 0, frontClicks = 0;
  backButton.onClick = [&] { ++backClicks; };
  frontButton.onClick = [&] { ++frontClicks; };
  auto draw = [&] {
    ui_.BeginFrame(640, 480);
    // Called in any order: z-order decides.
    ui_.Panel(front, [&] { ui_.Button(frontButton); });
    ui_.Panel(back, [&] { ui_.Button(backButton); });
    ui_.EndFrame();
  };
  const int x = 140 + 74 + 30, y = 160 + 39 + 9;
  auto click = [&] {
    ui_.MouseMove(x, y);
    draw();
    ui_.MouseButton(0, true);
    draw();
    ui_.MouseButton(0, false);
    draw();
  };
  draw();
  click();
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 0);

  back.zOrder = 3;  // brought to the front
  draw();
  click();
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(frontClicks, 1);

  EXPECT_TRUE(ui_.CapturesMouseAt(140, 160));
  EXPECT_TRUE(ui_.CapturesMouseAt(140 + 266, 160 + 252));
  EXPECT_FALSE(ui_.CapturesMouseAt(139, 160));
  EXPECT_FALSE(ui_.CapturesMouseAt(140 + 267, 300));

  back.visible = front.visible = false;
  draw();
  EXPECT_FALSE(ui_.CapturesMouseAt(200, 200));
}

TEST_F(FlatUiTest, ChatLineStandsAloneAndFocusesOnRequest) {
  TFlatEdit chat;
  chat.left = 100;
  chat.top = 20;
  chat.width = 181;
  chat.height = 19;
  chat.maxLength = 200;
  auto draw = [&] {
    ui_.BeginFrame(640, 480);
    ui_.ChatEdit(chat);
    ui_.EndFrame();
  };
  draw();
  EXPECT_TRUE(ui_.CapturesMouseAt(100, 20));
  EXPECT_TRUE(ui_.CapturesMouseAt(280, 38));
  EXPECT_FALSE(ui_.CapturesMouseAt(100, 39));
  ui_.Focus(chat);
  draw();
  ui_.Text("hello");  // typed before the line has the focus: kept for it
  draw();
  draw();
  EXPECT_EQ(chat.text, "hello");
  EXPECT_TRUE(ui_.EditHasFocus(chat));
  std::string longText(250, 'a');
  ui_.Text(longText.c_str());
  draw();
  EXPECT_EQ(chat.text.size(), 200u);
}

TEST_F(FlatUiTest, ComboListOpensAndSelects) {
  TFlatComboBox combo;
  combo.left = 117;
  combo.top = 45;
  combo.width = 121;
  combo.items = {"Arena", "Canyon", "Docks"};
  combo.itemIndex = 0;
  int picks = 0;
  combo.onClick = [&] { ++picks; };
  auto draw = [&] {
    ui_.BeginFrame(640, 480);
    ui_.Panel(panel_, [&] { ui_.ComboBox(combo); });
    ui_.EndFrame();
  };
  auto click = [&](int x, int y) {
    ui_.MouseMove(x, y);
    draw();
    ui_.MouseButton(0, true);
    draw();
    ui_.MouseButton(0, false);
    draw();
    draw();
  };
  draw();
  click(140 + 117 + 30, 160 + 45 + 9);
  // The open list lies below the field and takes clicks beyond the panel too.
  EXPECT_TRUE(ui_.CapturesMouseAt(5, 5));
  click(140 + 117 + 30, 160 + 45 + 19 + 2 * 15 + 4);  // third line
  EXPECT_EQ(combo.itemIndex, 2);
  EXPECT_EQ(picks, 1);
  EXPECT_FALSE(ui_.CapturesMouseAt(5, 5));
}

}  // namespace
}  // namespace kv
