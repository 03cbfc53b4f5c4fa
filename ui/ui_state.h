#pragma once
// State of the screens, the option panels and the input handlers, and the
// context through which the screen code reaches the rest of the game. The main
// form (app/) owns one UiState and one FormControls and hands a UiContext to
// the screen functions in ui/.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace kv {

class Game;
class DrawTarget;
class ImageList;
struct World;

// Everything the menu, the match overlay and the handlers keep between frames.
struct UiState {
  // Credits and menu.
  bool IntroShown = false;
  bool MenuClicked = false;
  uint8_t MenuSelection = 1;  // 0 multiplayer, 1 single player, 2 options
  std::string HoverText;
  std::string MenuInfo;
  double MenuPhase = 0;
  double CursorPhase = 0;
  // Tank preview on the menu.
  bool PreviewActive = false;
  int32_t PreviewShadowKind = 0;
  int32_t PreviewHullImage = 15;
  int32_t PreviewTurretImage = 27;
  int32_t PreviewX = 565, PreviewY = 500;
  int32_t PreviewHullAngle = 0;
  int32_t PreviewTurretAngle = 0;
  // Match overlay.
  std::vector<std::string> ScoreLines;
  std::string StatusMessage;
  int32_t StatusAge = 0;
  std::vector<std::string> ChatLog;
  bool ChatLogVisible = true;
  int32_t ChatLogAge = 0;
  bool ExitPrompt = false;
  bool ShowDebugInfo = false;
  int32_t FragReportCounter = 0;
  int32_t PickupRespawnCounter = 0;
  // Resolution chosen for matches (true = 640 x 480).
  bool LowRes = false;
};

// The form's option panels and their controls, with the names the game uses.
struct FormControls {
  TFlatPanel MPPanel, SPPanel, OPPanel;
  TFlatTabControl mptab;         // "Join Game", "Start Game"
  TFlatPanel joinpanel, hostpanel;
  TFlatEdit hostedit;
  TFlatButton FlatButton1;       // "Search for sessions"
  TFlatListBox sessionbox;
  TFlatSpinEditInteger maxplayers;
  TFlatComboBox mplevelbox;
  TFlatSpinEditInteger mpfraglimitbox;
  TFlatSpinEditInteger spbotcount;
  TFlatComboBox splevelbox;
  TFlatSpinEditInteger spfraglimitbox;
  TFlatTabControl OptionsTab;    // "Player", "Gfx", "Sounds"
  TFlatPanel playerpanel, gfxpanel, soundpanel;
  TFlatEdit PlayerNameEdit;
  TFlatListBox tankbox;
  TFlatListBox resbox;           // "640x480x16Bit", "800x600x16Bit"
  TFlatCheckBox nospeechcheck, nosoundcheck, nomusiccheck;
  TFlatEdit ChatEdit;            // the chat line over the match
  std::vector<TFlatLabel> labels;

  // Sets names, positions, sizes, ranges, captions and design values.
  FormControls();
};

// What the screen code asks of the main form.
class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual void DebugLog(const std::string& text) = 0;
  virtual void PlaySpeech(const std::string& name) = 0;
  virtual void PlaySound(const std::string& name) = 0;
  virtual void StopMusic() = 0;
  virtual void PlayMusic(int32_t index) = 0;
  // Asks the window to close (runs FormCloseQuery).
  virtual void CloseForm() = 0;
  virtual void SetWindowMode(uint8_t mode, bool reinit) = 0;
  virtual void SetWaitVBlank(bool on) = 0;
  virtual bool WaitVBlank() const = 0;
  virtual int32_t Fps() const = 0;
  // Gives the chat line the keyboard focus / asks whether it has it.
  virtual void FocusChatEdit() = 0;
  virtual bool ChatEditFocused() const = 0;
  // "Search for sessions" on the join page (nothing without a network).
  virtual void FlatButton1Click() {}
};

struct UiContext {
  UiState& ui;
  FormControls& controls;
  Game& game;
  World& world;
  DrawTarget& target;
  const ImageList& images;
  UiHost& host;
};

}  // namespace kv
