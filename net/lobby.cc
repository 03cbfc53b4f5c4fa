/*
 * Owns the program's single session object and connects it to the match. InitDirectPlay builds a
 * fresh object bound to TCP/IP and the game port. It routes the object's player-arrival,
 * player-departure and message events back to this lobby. Arrivals are greeted with the local
 * player's info, departures turn that player's tanks into inert placeholders, and messages go to
 * the shared dispatcher. The search button fills a list box with session names, and it stops the
 * match clock for the duration of the search.
 */
#include "net/lobby.h"

#include <exception>

#include "sprites/scenery.h"
#include "sprites/tanks.h"

namespace kv::net {

std::string SearchErrorText(int32_t result) {
  // Unlisted codes give an empty text, so FlatButton1Click then shows no error box.
  switch (static_cast<uint32_t>(result)) {
    case 0x80004005u: return "DPERR_GENERIC";
    case 0x80070057u: return "DPERR_INVALIDPARAMS";
    case 0x8877005Au: return "DPERR_EXCEPTION";
    case 0x88770082u: return "DPERR_INVALIDOBJECT";
    case 0x887700AAu: return "DPERR_NOCONNECTION";
    case 0x88770140u: return "DPERR_UNINITIALIZED";
    case 0x8877015Eu: return "DPERR_CONNECTING";
    case 0x88770168u: return "DPERR_CONNECTIONLOST";
    default: return "";
  }
}

Lobby::Lobby(Game& game, ProtocolHost& ui, TransportFactory* factory, MainThreadQueue* queue)
    : game_(game), ui_(ui), factory_(factory), queue_(queue) {}

Lobby::~Lobby() {
  // The handlers refer to this lobby: the session ends before it does.
  DXPlay.reset();
}

void Lobby::Log(const std::string& text) {
  if (game_.world.services) game_.world.services->DebugLog(text);
}

void Lobby::InitDirectPlay() {
  Log("ENTER -> InitDirectPlay");
  // The old object is destroyed before the new one is made, so no handler of the old session runs
  // after this point.
  DXPlay.reset();
  DXPlay = std::make_unique<TDXPlay>(factory_, queue_);
  std::string provider;
  const TGuidStringList& providers = DXPlay->Providers();
  for (int i = 0; i < providers.Count(); ++i)
    if (providers.Guids(i) == DPSPGUID_TCPIP) provider = providers.Strings(i);
  DXPlay->SetProvider(provider);
  DXPlay->Async = true;
  DXPlay->SetGUID(kApplicationGuid);
  // The handlers capture `this`, which is why the destructor drops the session object first.
  DXPlay->OnMessage = [this](TCustomDXPlay* s, TDXPlayPlayer* f, const void* d, int32_t n) {
    DXPlayMessage(s, f, d, n);
  };
  DXPlay->OnAddPlayer = [this](TCustomDXPlay* s, TDXPlayPlayer* p) { DXPlayAddPlayer(s, p); };
  DXPlay->OnDeletePlayer = [this](TCustomDXPlay* s, TDXPlayPlayer* p) { DXPlayDeletePlayer(s, p); };
  DXPlay->TCPIPSetting().Port = kGamePort;
  DXPlay->TCPIPSetting().Enabled = true;
}

void Lobby::FlatButton1Click(const std::string& hostText, TFlatListBox& sessionbox) {
  GameHost* host = game_.host;
  // Every exit path below turns the clock back on whenever there is a host.
  if (host) host->SetClockEnabled(false);
  int32_t result = 0;
  try {
    // A missing session object is reported like a failed search.
    if (!DXPlay) throw EDXPlayError("TDXPlay component is not connected now.");
    // The transport reads these when it searches.
    DXPlay->TCPIPSetting().HostName = hostText;
    DXPlay->TCPIPSetting().Port = kGamePort;
    DXPlay->TCPIPSetting().Enabled = true;
    result = DXPlay->FindSessions();
  } catch (const std::exception&) {
    if (host) {
      host->ErrorMsg("-Error- Server not found");
      host->SetClockEnabled(true);
    }
    return;
  }
  if (result != 0) {
    const std::string text = SearchErrorText(result);
    if (host) {
      // Only codes with a known text show an error box.
      if (!text.empty()) host->ErrorMsg(text);
      host->SetClockEnabled(true);
    }
    return;
  }
  sessionbox.Clear();
  const TGuidStringList& sessions = DXPlay->Sessions();
  for (int i = 0; i < sessions.Count(); ++i) sessionbox.items.push_back(sessions.Strings(i));
  if (host) {
    if (sessions.Count() == 0) host->MessageBox("-Error- No sessions found");
    host->SetClockEnabled(true);
  }
}

void Lobby::DXPlayAddPlayer(TCustomDXPlay*, TDXPlayPlayer* Player) {
  Log("ENTER -> DXPlayAddPlayer");
  if (!DXPlay || !Player) return;
  // The local player's own arrival is not greeted.
  if (DXPlay->LocalSessionPlayer() && Player->ID == DXPlay->LocalSessionPlayer()->ID) return;
  if (game_.world.services) game_.world.services->SetStatusMessage(Player->Name + " Connected");
  const TPlayersprite* me = game_.LocalPlayer;
  // Without a local player an empty "," is sent, keeping the two-field form.
  const std::string text = me ? me->PlayerName + "," + me->TankDef.Name : std::string(",");
  SendPlayerInfo(game_, static_cast<int32_t>(Player->ID), text);
}

void Lobby::DXPlayDeletePlayer(TCustomDXPlay*, TDXPlayPlayer* Player) {
  Log("ENTER -> DXPlayDeletePlayer");
  if (!Player) return;
  if (game_.world.services) game_.world.services->SetStatusMessage(Player->Name + " Disconnected");
  // The slot is replaced through a reference, so Tanks keeps its length and order. Each tank of
  // the departed player gets its own placeholder.
  for (TSprite*& slot : game_.Tanks) {
    auto* t = dynamic_cast<TNetPlayer*>(slot);
    if (!t || t->PlayerID != static_cast<int32_t>(Player->ID)) continue;
    t->X = kNowhere;
    t->Y = kNowhere;
    t->MarkDead();
    // The placeholder is never drawn, moved or met: invisible, without
    // collisions and far off the playfield.
    TDummy* dummy = game_.engine.Create<TDummy>();
    dummy->Visible = false;
    dummy->Collisioned = false;
    dummy->X = kNowhere;
    dummy->Y = kNowhere;
    slot = dummy;
  }
}

void Lobby::DXPlayMessage(TCustomDXPlay*, TDXPlayPlayer* From, const void* Data, int32_t DataSize) {
  // A message without a sender is dropped.
  if (!From) return;
  net::DXPlayMessage(game_, ui_, *From, Data, DataSize);
}

void Lobby::Open(bool newSession, const std::string& name, const std::string& player) {
  if (!DXPlay) throw EDXPlayError("TDXPlay component is not connected now.");
  DXPlay->Open(newSession, name, player);
}

std::vector<std::string> Lobby::SessionNames() {
  std::vector<std::string> names;
  if (!DXPlay) return names;
  // If the list cannot be read, the names gathered so far are returned.
  try {
    const TGuidStringList& sessions = DXPlay->Sessions();
    for (int i = 0; i < sessions.Count(); ++i) names.push_back(sessions.Strings(i));
  } catch (const std::exception&) {
    // No list to choose from: the join asks the player to choose first.
  }
  return names;
}

void Lobby::Close() {
  if (DXPlay) DXPlay->Close();
}

void Lobby::CloseAndRenew() {
  Close();
  InitDirectPlay();
}

uint32_t Lobby::LocalPlayerId() const {
  // 0 means there is no session object or no local player.
  return DXPlay && DXPlay->LocalSessionPlayer() ? DXPlay->LocalSessionPlayer()->ID : 0;
}

bool Lobby::IsHost() const { return DXPlay && DXPlay->IsHost(); }

void Lobby::SendMessage(uint32_t toID, const void* data, bool guaranteed, int32_t size) {
  if (DXPlay) DXPlay->SendMessage(toID, data, guaranteed, size);
}

}  // namespace kv::net
