#pragma once
// The lobby: the one session object of the program, the search for sessions,
// and the greeting and removal of players who arrive and leave. It reports
// to the player through the match's host (log, status line, error boxes,
// clock) and hands every message to the game's dispatcher.
#include <cstdint>
#include <memory>
#include <string>

#include "match/game.h"
#include "net/dxplay.h"
#include "net/game_protocol.h"
#include "platform/controls.h"

namespace kv::net {

// The application identifier every session of the game carries.
inline constexpr const char* kApplicationGuid = "{4E3FBF94-F884-43AF-A2D4-03B79AB463EC}";
inline constexpr uint16_t kGamePort = 4000;

// The text shown for a search result code, empty for codes not listed.
std::string SearchErrorText(int32_t result);

class Lobby {
 public:
  // `factory` and `queue` as for TDXPlay (null: the real network and the
  // process's main-thread queue).
  Lobby(Game& game, ProtocolHost& ui, TransportFactory* factory = nullptr, MainThreadQueue* queue = nullptr);
  ~Lobby();
  Lobby(const Lobby&) = delete;
  Lobby& operator=(const Lobby&) = delete;

  // The session object; replaced by every InitDirectPlay.
  std::unique_ptr<TDXPlay> DXPlay;

  // A fresh session object bound to TCP/IP, with the game's handlers.
  void InitDirectPlay();
  // "Search for sessions": asks `hostText` (host or host:port) and lists
  // the full session names in `sessionbox`.
  void FlatButton1Click(const std::string& hostText, TFlatListBox& sessionbox);

  void DXPlayAddPlayer(TCustomDXPlay* Sender, TDXPlayPlayer* Player);
  void DXPlayDeletePlayer(TCustomDXPlay* Sender, TDXPlayPlayer* Player);
  void DXPlayMessage(TCustomDXPlay* Sender, TDXPlayPlayer* From, const void* Data, int32_t DataSize);

  // The session operations the form offers the match.
  void Open(bool newSession, const std::string& name, const std::string& player);
  std::vector<std::string> SessionNames();
  // Closes the session, leaving the object (program end).
  void Close();
  // Closes the session and makes a fresh object (end of a match).
  void CloseAndRenew();
  uint32_t LocalPlayerId() const;
  bool IsHost() const;
  void SendMessage(uint32_t toID, const void* data, bool guaranteed, int32_t size);

 private:
  void Log(const std::string& text);

  Game& game_;
  ProtocolHost& ui_;
  TransportFactory* factory_;
  MainThreadQueue* queue_;
};

}  // namespace kv::net
