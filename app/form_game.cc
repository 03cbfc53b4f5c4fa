// The form's side of the match: wiring the game to the form's pieces and
// answering what the match asks of the form.
#include <stdexcept>

#include "app/form.h"
#include "net/lobby.h"
#include "ui/screens.h"

namespace kv {

void TForm1::CreateGame() {
  // Runs in the constructor before FormCreate. The world and the match's control table receive
  // pointers into this form's members, so the game and the form share one set of widgets, pictures
  // and random source.
  game_ = std::make_unique<Game>();
  Game& g = *game_;
  World& w = g.world;
  w.images = &Images;
  w.target = target_;
  w.keyboard = keyboard_;
  w.random = &Rnd;
  w.clock = clock_;
  g.SetHost(this);
  MatchControls& m = g.controls;
  m.MPPanel = &Controls.MPPanel;
  m.SPPanel = &Controls.SPPanel;
  m.OPPanel = &Controls.OPPanel;
  m.mptab = &Controls.mptab;
  m.PlayerNameEdit = &Controls.PlayerNameEdit;
  m.tankbox = &Controls.tankbox;
  m.sessionbox = &Controls.sessionbox;
  m.splevelbox = &Controls.splevelbox;
  m.mplevelbox = &Controls.mplevelbox;
  m.spbotcount = &Controls.spbotcount;
  m.spfraglimitbox = &Controls.spfraglimitbox;
  m.mpfraglimitbox = &Controls.mpfraglimitbox;
  m.maxplayers = &Controls.maxplayers;
  // The lobby gets the wired game and this form as its host. It is declared after game_, so it is
  // destroyed before the game it refers to.
  lobby_ = std::make_unique<net::Lobby>(g, *this, options_.transport, options_.mainQueue);
  // Errors raised while the session object handles arrivals are shown like
  // any other error of the game.
  net::SetApplicationErrorDisplay([this](const std::string& text) {
    // The clock is paused around the box, as in Guarded and ErrorMsg, and restored to its former
    // state.
    const bool clockWas = Clock_.ClockEnabled;
    Clock_.ClockEnabled = false;
    ShowMessage(text);
    Clock_.ClockEnabled = clockWas;
  });
}

World& TForm1::GetWorld() { return game_->world; }

void TForm1::InitGameWorld() {
  Game& g = *game_;
  g.ExeDir = ExeDir;
  g.TempDir = TempDir;
  // The local player is created and the slot count is reset before a fresh session object is made.
  g.CreateLocalPlayer();
  g.TankSlotsUsed = 0;
  InitDirectPlay();
}

void TForm1::GameFrameStep(int32_t moveCount) {
  game_->FrameStep(moveCount);
  // PingTime grows by the move count, so it counts move units rather than frames.
  game_->PingTime += moveCount;
}

// Program end: the session is left; no new object is needed.
void TForm1::GameCloseSession() {
  // Close, unlike the CloseAndRenew used by CloseSession, leaves no new session object.
  if (lobby_) lobby_->Close();
}

void TForm1::SetLocalWeapon(int32_t weapon) {
  // Does nothing while there is no local player.
  if (TPlayersprite* player = GetWorld().LocalPlayer) player->Weapon = static_cast<uint8_t>(weapon);
}

// Without a lobby the local id is 0, and IsSessionHost below reports false.
uint32_t TForm1::LocalSessionPlayerId() { return lobby_ ? lobby_->LocalPlayerId() : 0; }

bool TForm1::IsSessionHost() { return lobby_ && lobby_->IsHost(); }

void TForm1::SessionSendMessage(uint32_t toId, const void* data, bool guaranteed, int32_t size) {
  if (lobby_) lobby_->SendMessage(toId, data, guaranteed, size);
}

void TForm1::OpenSession(bool newSession, const std::string& name, const std::string& player) {
  // Unlike the other session calls, which do nothing without a lobby, opening one raises an error.
  if (!lobby_) throw std::runtime_error("TDXPlay component is not connected now.");
  lobby_->Open(newSession, name, player);
}

std::vector<std::string> TForm1::SessionNames() { return lobby_ ? lobby_->SessionNames() : std::vector<std::string>{}; }

void TForm1::CloseSession() {
  // Leaves the session and replaces the session object, ready for the next match.
  if (lobby_) lobby_->CloseAndRenew();
}

void TForm1::InitDirectPlay() {
  if (lobby_) lobby_->InitDirectPlay();
}

void TForm1::FlatButton1Click() {
  if (lobby_) lobby_->FlatButton1Click(Controls.hostedit.text, Controls.sessionbox);
}

void TForm1::AddChatLine(const std::string& line) {
  Ui.ChatLog.push_back(line);
  // A new line makes the chat log visible again and restarts its age count.
  Ui.ChatLogVisible = true;
  Ui.ChatLogAge = 0;
}

void TForm1::ResetPickupRespawnCounter() { Ui.PickupRespawnCounter = 0; }

void TForm1::ShowNotice(const std::string& text) {
  // The notice is skipped while the target cannot draw.
  if (target_->CanDraw()) kv::ShowNotice(*target_, Images, text);
}

void TForm1::MessageBox(const std::string& text) { ShowMessage(text); }

void TForm1::ErrorMsg(const std::string& text) {
  // The text is logged before the box, so it is on disk even if the box never returns.
  DebugLog("ErrorMsg: " + text);
  const bool clockWas = Clock_.ClockEnabled;
  Clock_.ClockEnabled = false;
  ShowMessage(text);
  Clock_.ClockEnabled = clockWas;
}

void TForm1::OnBattleBegun() {
  Ui.MenuClicked = false;
  Ui.ExitPrompt = false;
}

void TForm1::OnMatchExited() {
  Ui.MenuClicked = false;
  Ui.PreviewY = 500;
}

}  // namespace kv
