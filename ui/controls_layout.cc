// The form's option panels: names, places, sizes, ranges and captions.
// Positions of controls are relative to their page.
#include "ui/ui_state.h"

namespace kv {

namespace {
// Sets the common layout fields; left and top are relative to the control's page.
template <typename T>
void Place(T& c, const char* name, int left, int top, int width, int height) {
  c.name = name;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
}

// Every spin edit gets the fixed size 65 by 20.
void Spin(TFlatSpinEditInteger& s, const char* name, int left, int top, int minValue, int maxValue,
          int value) {
  Place(s, name, left, top, 65, 20);
  s.minValue = minValue;
  s.maxValue = maxValue;
  s.value = value;
}

// The label's name holds its page, not its own name; DrawPanels draws a label only on the page
// whose name matches.
void Label(std::vector<TFlatLabel>& labels, const char* page, const char* caption, int left, int top) {
  TFlatLabel l;
  l.name = page;  // the page the label lies on
  l.caption = caption;
  l.left = left;
  l.top = top;
  labels.push_back(l);
}
}  // namespace

// zOrder decides which panel and which tab page is in front. FrontPage in panels.cc draws the
// highest one, and the menu and tab handlers rewrite these values.
FormControls::FormControls() {
  Place(MPPanel, "MPPanel", 140, 160, 267, 253);
  Place(SPPanel, "SPPanel", 140, 160, 267, 253);
  Place(OPPanel, "OPPanel", 140, 160, 268, 253);
  // Hidden at start; DrawPanels draws only the visible ones.
  MPPanel.visible = SPPanel.visible = OPPanel.visible = false;
  MPPanel.zOrder = 0;
  OPPanel.zOrder = 1;
  SPPanel.zOrder = 2;  // the single-player page starts in front

  // Multiplayer: two tabs over two pages.
  Place(mptab, "mptab", 0, 0, 267, 22);
  mptab.tabs = {"Join Game", "Start Game"};
  mptab.tabIndex = 0;
  Place(joinpanel, "joinpanel", 0, 26, 267, 227);
  Place(hostpanel, "hostpanel", 0, 26, 267, 227);
  joinpanel.zOrder = 1;  // starts in front
  hostpanel.zOrder = 0;
  Place(hostedit, "hostedit", 95, 9, 140, 19);
  Label(labels, "joinpanel", "Specify host:", 8, 11);
  Place(FlatButton1, "FlatButton1", 74, 39, 109, 19);
  FlatButton1.caption = "Search for sessions";
  Place(sessionbox, "sessionbox", 8, 78, 241, 112);
  Label(labels, "joinpanel", "Aviable sessions:", 8, 62);
  // Range 0..100, starting at 0.
  Spin(maxplayers, "maxplayers", 117, 18, 0, 100, 0);
  Label(labels, "hostpanel", "Max. Players:", 16, 20);
  Place(mplevelbox, "mplevelbox", 117, 45, 120, 20);
  Label(labels, "hostpanel", "Level:", 16, 47);
  // Range 5..500 with 15 frags by default, the same as the single-player fraglimit box.
  Spin(mpfraglimitbox, "mpfraglimitbox", 117, 75, 5, 500, 15);
  Label(labels, "hostpanel", "Fraglimit:", 16, 77);

  // Single player.
  Spin(spbotcount, "spbotcount", 117, 18, 0, 10, 0);
  Label(labels, "SPPanel", "Number of Bots:", 16, 20);
  Place(splevelbox, "splevelbox", 117, 45, 120, 20);
  Label(labels, "SPPanel", "Level:", 16, 47);
  Spin(spfraglimitbox, "spfraglimitbox", 117, 75, 5, 500, 15);
  Label(labels, "SPPanel", "Fraglimit:", 16, 77);

  // Options: three tabs over three pages.
  Place(OptionsTab, "OptionsTab", 0, 0, 268, 22);
  OptionsTab.tabs = {"Player", "Gfx", "Sounds"};
  OptionsTab.tabIndex = 0;
  Place(playerpanel, "playerpanel", 0, 26, 268, 227);
  Place(gfxpanel, "gfxpanel", 0, 26, 268, 227);
  Place(soundpanel, "soundpanel", 0, 26, 268, 227);
  playerpanel.zOrder = 2;  // starts in front
  gfxpanel.zOrder = 1;
  soundpanel.zOrder = 0;
  Place(PlayerNameEdit, "PlayerNameEdit", 102, 15, 121, 19);
  PlayerNameEdit.text = "Unnamed";
  Label(labels, "playerpanel", "Playername:", 30, 17);
  Place(tankbox, "tankbox", 35, 63, 190, 112);
  Label(labels, "playerpanel", "Tank:", 35, 47);
  Place(resbox, "resbox", 88, 42, 84, 42);
  // Order matters: resboxClick sets LowRes for index 0 and clears it for index 1.
  resbox.items = {"640x480x16Bit", "800x600x16Bit"};
  Label(labels, "gfxpanel", "Resolution:", 88, 24);
  Place(nospeechcheck, "nospeechcheck", 41, 27, 200, 17);
  nospeechcheck.caption = "Disable speech within the game";
  Place(nosoundcheck, "nosoundcheck", 41, 48, 200, 17);
  nosoundcheck.caption = "Disable sound effects";
  Place(nomusiccheck, "nomusiccheck", 41, 69, 200, 17);
  nomusiccheck.caption = "Disable music";

  // The chat line over the match.
  Place(ChatEdit, "ChatEdit", 100, 20, 181, 19);
  // A chat text is cut off at 200 characters.
  ChatEdit.maxLength = 200;
  ChatEdit.visible = false;
}

}  // namespace kv
