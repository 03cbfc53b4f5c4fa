/*
 * Decodes and dispatches the game messages that arrive from other machines, and builds the chat
 * and player-info messages this machine sends. DXPlayMessage checks the 12-byte header, works out
 * the originator and rejects the local player's own messages. It then passes a Reader over the
 * block to Handle, which applies the message to the match or the screens. The Reader throws
 * BadMessage on any read past the block or any out-of-range coordinate. DXPlayMessage catches
 * that, logs it and drops the message, so a malformed block never reaches the game half-applied.
 */
#include "net/game_protocol.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/text.h"
#include "sprites/scenery.h"
#include "sprites/tanks.h"
#include "sprites/weapon.h"

namespace kv::net {

namespace {

// A message that does not hold what its type promises.
class BadMessage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bounds-checked little-endian reads of a received block.
class Reader {
 public:
  // A negative size is treated as 0, so every later read fails Need instead of reading memory.
  Reader(const void* data, int32_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size > 0 ? static_cast<size_t>(size) : 0) {}
  size_t Size() const { return size_; }
  void Need(size_t size) const {
    // Every typed read goes through this check; the exception unwinds to DXPlayMessage's catch.
    if (size_ < size) throw BadMessage("message too short");
  }
  uint32_t U32(size_t at) const { return static_cast<uint32_t>(Le(at, 4)); }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(Le(at, 2)); }
  uint8_t U8(size_t at) const { return static_cast<uint8_t>(Le(at, 1)); }
  double Double(size_t at) const {
    const uint64_t bits = Le(at, 8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A coordinate or heading: finite and within the far edge of any world
  // (parked tanks sit at -50000), so no later cast to an integer overflows.
  double Position(size_t at) const {
    const double v = Double(at);
    // NaN and infinities fail isfinite; the 1e7 bound also covers any heading value.
    if (!std::isfinite(v) || std::fabs(v) > 1e7) throw BadMessage("position out of range");
    return v;
  }
  // The TextLength characters at offset 16; control characters are shown as
  // blanks so a peer cannot break lines of the log.
  std::string Text() const {
    Need(16);
    const int32_t n = I32(12);
    // The length must fit after the 16-byte prefix: in a 20-byte block a length of 5 is refused,
    // because only 4 bytes follow offset 16.
    if (n < 0 || static_cast<size_t>(n) > size_ - 16) throw BadMessage("text length beyond the message");
    std::string text(reinterpret_cast<const char*>(data_ + 16), static_cast<size_t>(n));
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
  }

 private:
  uint64_t Le(size_t at, size_t width) const {
    Need(at + width);
    uint64_t v = 0;
    // The lowest address holds the lowest byte: bytes 34 12 read with width 2 give 0x1234.
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(data_[at + i]) << (8 * i);
    return v;
  }
  const uint8_t* data_;
  size_t size_;
};

// The smallest block each type's layout fills.
size_t LayoutSize(int32_t type) {
  // Types without an entry carry only the header, so 12 is enough for them; a block shorter than
  // its type's size is refused before any field is read.
  switch (type) {
    case msg::MsgChat:
    case msg::MsgPlayerInfo:
      return 16;  // the text and its terminator are checked against TextLength
    case msg::MsgFragCount:
    case msg::MsgFragLimit:
      return 16;
    case msg::MsgTankState:
      return 40;
    case msg::MsgShot:
      return 48;
    case msg::MsgPing:
      return 76;
    default:
      return 12;
  }
}

// Remote tanks of one player.
template <typename Fn>
void ForRemoteTanks(Game& game, int32_t id, Fn&& fn) {
  // Both the type check and the PlayerID test are needed, because Tanks also holds the local tank
  // and placeholders.
  for (TSprite* s : game.Tanks)
    if (auto* t = dynamic_cast<TNetPlayer*>(s); t && t->PlayerID == id) fn(*t);
}

void Log(Game& game, const std::string& text) {
  if (game.world.services) game.world.services->DebugLog(text);
}

void Handle(Game& game, ProtocolHost& ui, const TDXPlayPlayer& From, const Reader& m, int32_t FromID,
            const std::string& name) {
  const int32_t type = m.I32(0);
  // Checking the whole layout once lets the cases below read fixed offsets without their own
  // checks.
  m.Need(LayoutSize(type));
  switch (type) {
    case msg::MsgChat: {
      const std::string text = m.Text();
      Log(game, "CHATMSG: " + name + ": " + text);
      ui.AddChatLine(name + ": " + text);
      break;
    }
    case msg::MsgTankDestroyed:
      ForRemoteTanks(game, FromID, [](TNetPlayer& t) { t.Dying = true; });
      break;
    case msg::MsgFragCount: {
      // The count is 16 bits on the wire, so a peer cannot send more than 65535.
      const int32_t frags = m.U16(12);
      ForRemoteTanks(game, FromID, [frags](TNetPlayer& t) { t.Frags = frags; });
      break;
    }
    case msg::MsgFragLimit:
      game.FragLimit = m.I32(12);
      break;
    case msg::MsgFragAward:
      if (game.LocalPlayer) game.LocalPlayer->Frags += 1;
      break;
    case msg::MsgTankState: {
      const double x = m.Position(16), y = m.Position(24);
      const uint16_t hull = m.U16(32), turret = m.U16(34);
      ForRemoteTanks(game, FromID, [&](TNetPlayer& t) {
        t.X = x;
        t.Y = y;
        t.HullAngle = hull;
        t.TurretAngle = turret;
      });
      break;
    }
    case msg::MsgShot:
      // A kind outside 0..4 makes no projectile.
      SpawnProjectile(game.world, m.U8(12), m.I32(16), m.Position(24), m.Position(32), m.Position(40));
      break;
    case msg::MsgPickupRespawn:
      // Every decoration is made visible again, whoever took it.
      for (auto it = game.Decorations.rbegin(); it != game.Decorations.rend(); ++it) (*it)->Visible = true;
      ui.ResetPickupRespawnCounter();
      break;
    case msg::MsgPlayerInfo: {
      const std::string text = m.Text();
      // Each player-info message adds a new remote tank for the sender, named and equipped from
      // fields 1 and 2 of the comma-separated text.
      TNetPlayer* tank = game.engine.Create<TNetPlayer>();
      tank->PlayerName = GetField(text, ',', 1);
      tank->PlayerID = FromID;
      TTank def;
      game.LoadTank(GetField(text, ',', 2), def);
      tank->TankDef = def;
      tank->Respawn();
      game.AddTank(tank);
      break;
    }
    case msg::MsgPing: {
      auto reply = msg::HeaderOnly(msg::MsgPingReply);
      // The reply is header-only, guaranteed, and goes back to the transport sender of the ping.
      game.SendMsg(FromID, reply.data(), true, static_cast<int32_t>(reply.size()));
      break;
    }
    case msg::MsgPingReply:
      // The current PingTime is shown, then cleared for the next ping.
      ui.AddChatLine("PING REPLY " + std::to_string(game.PingTime) + " " + name);
      game.PingTime = 0;
      break;
    case msg::MsgServerId:
      // The server is identified by the transport's sender ID, not by the header's from field.
      game.ServerId = From.ID;
      break;
    default:
      break;  // no meaning
  }
}

}  // namespace


void SendChat(Game& game, const std::string& text) {
  std::vector<uint8_t> block = TextMessage(msg::MsgChat, text);
  // Target 0 sends to all players.
  game.SendMsg(0, block.data(), true, static_cast<int32_t>(block.size()));
}

void SendPlayerInfo(Game& game, int32_t toID, const std::string& text) {
  std::vector<uint8_t> block = TextMessage(msg::MsgPlayerInfo, text);
  game.SendMsg(toID, block.data(), true, static_cast<int32_t>(block.size()));
}

void DXPlayMessage(Game& game, ProtocolHost& ui, const TDXPlayPlayer& From, const void* Data,
                   int32_t DataSize) {
  // The counter also includes messages that are rejected or dropped below.
  game.MsgReceived += 1;
  const Reader m(Data, DataSize);
  // Without a whole header there is neither a type nor an originator.
  if (m.Size() < 12) {
    Log(game, "DXPlayMessage: Exception");
    return;
  }
  int32_t FromID;
  std::string name;
  // In peer-to-peer mode the transport's sender is trusted as originator. Otherwise the header's
  // from field at offset 4 is used, and the name is taken from the matching tank, the last one if
  // several match and empty if none.
  if (game.PeerToPeer) {
    FromID = static_cast<int32_t>(From.ID);
    name = From.Name;
  } else {
    FromID = m.I32(4);
    for (TSprite* s : game.Tanks)
      if (auto* t = dynamic_cast<TTankSprite*>(s); t && t->PlayerID == FromID) name = t->PlayerName;
  }
  // Without services the local ID counts as 0, so a message claiming originator 0 is then
  // rejected.
  const uint32_t localId = game.world.services ? game.world.services->LocalSessionPlayerId() : 0;
  if (static_cast<uint32_t>(FromID) == localId) {
    Log(game, "Rejecting DPMessage (FromID=LocalPlayerID)");
    return;
  }
  try {
    Handle(game, ui, From, m, FromID, name);
  } catch (const std::exception&) {
    Log(game, "DXPlayMessage: Exception");
  }
}

}  // namespace kv::net
