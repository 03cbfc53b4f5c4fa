#pragma once
// The game's messages on the wire: builders for the messages the lobby, the
// chat line and the frame routine send, and the one dispatcher through which
// every message of another machine arrives. All messages start with the
// 12-byte header (type, from, to); integers are little-endian.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "match/game.h"
#include "net/dxplay.h"
#include "sprites/game_messages.h"

namespace kv::net {

// What the dispatcher needs of the screens around the match: the chat log
// and the host's pickup respawn counter.
class ProtocolHost {
 public:
  virtual ~ProtocolHost() = default;
  // Appends a line to the chat log and shows the log afresh.
  virtual void AddChatLine(const std::string& line) = 0;
  // The pickups were all brought back: the local respawn count starts over.
  virtual void ResetPickupRespawnCounter() = 0;
};

// The block builders shared with the tanks and the screens.
using msg::FragCountMessage;
using msg::PingMessage;
using msg::TextMessage;

// Sends a chat line to all players, guaranteed.
void SendChat(Game& game, const std::string& text);
// Sends "name,tank" to one player (or to all for 0), guaranteed.
void SendPlayerInfo(Game& game, int32_t toID, const std::string& text);

// Handles one message of another machine. `From` is the transport's sender.
// Never throws: a message that cannot be handled is logged and dropped.
void DXPlayMessage(Game& game, ProtocolHost& ui, const TDXPlayPlayer& From, const void* Data,
                   int32_t DataSize);

}  // namespace kv::net
