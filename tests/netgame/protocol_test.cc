// The game's messages: layouts and sizes, addressing through SendMsg, and
// what the dispatcher does with each message of another machine, including
// the ones it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "net/game_protocol.h"
#include "sprites/scenery.h"
#include "sprites/weapon.h"
#include "tests/sprites/battle_fixture.h"

namespace kv {
namespace {

using net::DXPlayMessage;
using net::TDXPlayPlayer;

// Assembles a little-endian 32-bit value from the four bytes starting at `at`, lowest byte first,
// so the result matches the wire layout on any host; for example, bytes 45 23 00 00 (hex) give
// 0x2345. The caller must make sure that at + 4 does not exceed the vector's size.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}
// Copies eight bytes into a double with memcpy, which reads unaligned offsets without trouble;
// unlike U32, it reads them in host byte order.
double Dbl(const std::vector<uint8_t>& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}
// Turns a fixed-size message array into a vector, so it can be compared with, cut and patched like
// TextMessage's output.
template <size_t N>
std::vector<uint8_t> Vec(const std::array<uint8_t, N>& a) {
  return std::vector<uint8_t>(a.begin(), a.end());
}

// Keeps each chat line and counts the pickup-respawn resets, so the dispatch tests can check both.
struct ChatUi : net::ProtocolHost {
  void AddChatLine(const std::string& line) override { lines.push_back(line); }
  void ResetPickupRespawnCounter() override { ++resets; }
  std::vector<std::string> lines;
  int resets = 0;
};

// A machine in a peer-to-peer match whose own session id is 9, with a
// remote tank of player 42 ("Bob").
struct Receiver {
  test::Battle b;
  ChatUi ui;
  // The default sender for Receive; its id 42 matches the remote tank's PlayerID, so its messages
  // find that tank.
  TDXPlayPlayer bob{42, "Bob", true, nullptr};
  TNetPlayer* remote = nullptr;

  // Session id 9 is the id that the self-rejection test sends from. The remote tank gets player 42
  // and Bob's name before it is added to the match, and the log is cleared last, so each test sees
  // only the entries its own messages cause.
  Receiver() {
    b.world.IsMultiplayer = true;
    b.world.PeerToPeer = true;
    b.host.sessionPlayerId = 9;
    b.Player(500, 500);
    remote = b.game.engine.Create<TNetPlayer>();
    remote->PlayerID = 42;
    remote->PlayerName = "Bob";
    remote->Respawn();
    b.game.AddTank(remote);
    b.host.log.clear();
  }
  // Hands the bytes to DXPlayMessage as if they came from `from`, or from Bob when `from` is null.
  void Receive(const std::vector<uint8_t>& m, const TDXPlayPlayer* from = nullptr) {
    DXPlayMessage(b.game, ui, from ? *from : bob, m.data(), static_cast<int32_t>(m.size()));
  }
  bool Logged(const std::string& line) const {
    return std::find(b.host.log.begin(), b.host.log.end(), line) != b.host.log.end();
  }
  // Counts the sprites that are TWeapon, which is how the tests see whether a shot was created.
  int Projectiles() const {
    int n = 0;
    for (TSprite* s : b.game.engine.Sprites()) n += dynamic_cast<TWeapon*>(s) != nullptr;
    return n;
  }
};

TEST(MessageLayout, TextMessagesFragCountAndPing) {
  const std::string chat(200, 'x');
  const std::vector<uint8_t> m = net::TextMessage(msg::MsgChat, chat);
  // A 16-byte header, then the text, then four zero bytes: 16 + 200 + 4 = 220. The type sits at
  // offset 0, the sender at 4, the recipient at 8 and the text length at 12.
  ASSERT_EQ(m.size(), 220u);
  EXPECT_EQ(U32(m, 0), 1u);
  EXPECT_EQ(U32(m, 4), 0u);
  EXPECT_EQ(U32(m, 8), 0u);
  EXPECT_EQ(U32(m, 12), 200u);
  EXPECT_EQ(std::string(m.begin() + 16, m.begin() + 216), chat);
  EXPECT_EQ(m[216], 0);

  const std::vector<uint8_t> info = net::TextMessage(msg::MsgPlayerInfo, "Unnamed,Viper");
  // The same layout for player info: 16 + 13 + 4 = 33, with type 10 and a length of 13.
  ASSERT_EQ(info.size(), 33u);
  EXPECT_EQ(U32(info, 0), 10u);
  EXPECT_EQ(U32(info, 12), 13u);
  EXPECT_EQ(std::string(info.begin() + 16, info.begin() + 29), "Unnamed,Viper");
  EXPECT_EQ(std::vector<uint8_t>(info.begin() + 29, info.end()), std::vector<uint8_t>(4, 0));

  const std::vector<uint8_t> frags = Vec(net::FragCountMessage(0x12345));
  // A frag count is a bare 16-byte block: 0x12345 keeps only its low 16 bits, 0x2345, at offset
  // 12.
  ASSERT_EQ(frags.size(), 16u);
  EXPECT_EQ(U32(frags, 0), 3u);
  EXPECT_EQ(U32(frags, 12), 0x2345u);  // low 16 bits, spare bytes zero

  const std::vector<uint8_t> ping = Vec(net::PingMessage());
  // A ping is 76 bytes, type 11, and zero everywhere after the type.
  ASSERT_EQ(ping.size(), 76u);
  EXPECT_EQ(U32(ping, 0), 11u);
  EXPECT_TRUE(std::all_of(ping.begin() + 4, ping.end(), [](uint8_t c) { return c == 0; }));
}

TEST(MessageLayout, TankStateTruncatesTowardZero) {
  test::Battle b;
  TPlayersprite& p = b.Player(100.75, 203.5);
  b.world.IsMultiplayer = true;
  b.world.PeerToPeer = true;
  p.HullAngle = 63.9;
  p.TurretAngle = 130.99;
  // With LastSendTime at -1000, a 16 ms frame must produce a tank state message, which the find_if
  // below requires.
  p.LastSendTime = -1000;
  b.Frame(16);
  auto it = std::find_if(b.host.sent.begin(), b.host.sent.end(),
                         [](const auto& m) { return m.bytes[0] == msg::MsgTankState; });
  ASSERT_NE(it, b.host.sent.end());
  const std::vector<uint8_t>& m = it->bytes;
  ASSERT_EQ(m.size(), 40u);
  // X and Y go out as doubles at offsets 16 and 24, cut toward zero: 100.75 becomes 100 and 203.5
  // becomes 203.
  EXPECT_EQ(Dbl(m, 16), 100.0);
  EXPECT_EQ(Dbl(m, 24), 203.0);
  // The hull and turret angles are 16-bit little-endian at offsets 32 and 34, also cut: 63.9
  // becomes 63 and 130.99 becomes 130.
  EXPECT_EQ(m[32] | m[33] << 8, 63);
  EXPECT_EQ(m[34] | m[35] << 8, 130);
}

TEST(SendMsg, AddressingAndStatistics) {
  test::Battle b;
  Game& g = b.game;
  std::vector<uint8_t> m = Vec(msg::TankState(1, 2, 3, 4));

  // Outside multiplayer nothing is sent and none of the three counters moves.
  g.IsMultiplayer = false;
  g.SendMsg(7, m.data(), false, 40);
  EXPECT_TRUE(b.host.sent.empty());
  EXPECT_EQ(g.MsgSent + g.BytesSent + g.BytesThisSecond, 0);

  g.IsMultiplayer = true;
  g.PeerToPeer = true;
  g.SendMsg(7, m.data(), false, 40);
  ASSERT_EQ(b.host.sent.size(), 1u);
  EXPECT_EQ(b.host.sent[0].toId, 7u);
  EXPECT_EQ(U32(b.host.sent[0].bytes, 8), 0u);  // ToID stays zero between peers
  EXPECT_EQ(g.MsgSent, 1);
  // Each 40-byte send is counted as 44 bytes, so two sends give 88 below.
  EXPECT_EQ(g.BytesSent, 44);
  EXPECT_EQ(g.BytesThisSecond, 44);

  // Relayed: everything goes to the relay server, the recipient in the header.
  g.PeerToPeer = false;
  g.ServerId = 1234;
  g.SendMsg(7, m.data(), true, 40);
  ASSERT_EQ(b.host.sent.size(), 2u);
  // When relayed, the transport target is ServerId 1234, the real recipient 7 goes into the header
  // at offset 8, and the guaranteed flag is passed through.
  EXPECT_EQ(b.host.sent[1].toId, 1234u);
  EXPECT_EQ(U32(b.host.sent[1].bytes, 8), 7u);
  EXPECT_TRUE(b.host.sent[1].guaranteed);
  EXPECT_EQ(g.BytesSent, 88);
}

TEST(Dispatch, ChatAndPlayerInfo) {
  Receiver r;
  r.Receive(net::TextMessage(msg::MsgChat, "hello there"));
  EXPECT_TRUE(r.Logged("CHATMSG: Bob: hello there"));
  EXPECT_EQ(r.ui.lines, (std::vector<std::string>{"Bob: hello there"}));

  // A newcomer with a tank type nobody has here gets a copy of ours.
  TDXPlayPlayer carol{77, "Carol", true, nullptr};
  r.b.game.LocalPlayer->TankDef.Name = "Mine";
  // Carol's tank type "Nosuch" is unknown here, so her tank takes the local player's definition,
  // "Mine".
  r.Receive(net::TextMessage(msg::MsgPlayerInfo, "Carol,Nosuch"), &carol);
  auto* t = dynamic_cast<TNetPlayer*>(r.b.game.Tanks.back());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->PlayerName, "Carol");
  EXPECT_EQ(t->PlayerID, 77);
  EXPECT_EQ(t->TankDef.Name, "Mine");
  EXPECT_EQ(t->X, kNowhere);  // parked until its first state message
  // Both the chat and the player info count as received messages.
  EXPECT_EQ(r.b.game.MsgReceived, 2);
}

TEST(Dispatch, RemoteTankMessages) {
  Receiver r;
  r.Receive(Vec(msg::TankState(300, -40, 17, 250)));
  EXPECT_EQ(r.remote->X, 300);
  EXPECT_EQ(r.remote->Y, -40);
  EXPECT_EQ(r.remote->HullAngle, 17);
  EXPECT_EQ(r.remote->TurretAngle, 250);

  r.Receive(Vec(net::FragCountMessage(0xFFFF)));
  // 0xFFFF arrives as 65535, not as -1.
  EXPECT_EQ(r.remote->Frags, 0xFFFF);  // zero-extended

  r.Receive(Vec(msg::HeaderOnly(msg::MsgTankDestroyed)));
  EXPECT_TRUE(r.remote->Dying);

  // A shot flies with the sender's owner id; a kind outside 0..4 makes nothing.
  r.Receive(Vec(msg::Shot(kRocket, 42, 316, 216, 12.5)));
  ASSERT_EQ(r.Projectiles(), 1);
  TWeapon* w = nullptr;
  for (TSprite* s : r.b.game.engine.Sprites())
    if (auto* p = dynamic_cast<TWeapon*>(s)) w = p;
  EXPECT_EQ(w->Owner, 42);
  EXPECT_EQ(w->Kind, kRocket);
  // Kind 9 lies outside 0..4, so no second projectile appears.
  r.Receive(Vec(msg::Shot(9, 42, 316, 216, 12.5)));
  EXPECT_EQ(r.Projectiles(), 1);

  // Messages of a player without a remote tank change nothing.
  TDXPlayPlayer stranger{55, "X", true, nullptr};
  // No tank has id 55, so the state is dropped and Bob's X keeps its earlier value, 300.
  r.Receive(Vec(msg::TankState(1, 1, 1, 1)), &stranger);
  EXPECT_EQ(r.remote->X, 300);
}

TEST(Dispatch, MatchWideMessages) {
  Receiver r;
  Game& g = r.b.game;
  std::vector<uint8_t> limit = Vec(net::FragCountMessage(0));
  // A frag limit reuses the frag-count layout: the type is patched at byte 0 and the value 25 goes
  // at byte 12.
  limit[0] = msg::MsgFragLimit;
  limit[12] = 25;
  r.Receive(limit);
  EXPECT_EQ(g.FragLimit, 25);

  r.Receive(Vec(msg::HeaderOnly(msg::MsgFragAward)));
  EXPECT_EQ(g.LocalPlayer->Frags, 1);

  g.ConsoleCommand("MAKEDECORE REPAIR 10 10");
  g.ConsoleCommand("MAKEDECORE REPAIR 90 10");
  for (TDecore* d : g.Decorations) d->Visible = false;
  r.Receive(Vec(msg::HeaderOnly(msg::MsgPickupRespawn)));
  // A pickup respawn shows every decoration again and resets the UI's counter once.
  for (TDecore* d : g.Decorations) EXPECT_TRUE(d->Visible);
  EXPECT_EQ(r.ui.resets, 1);

  // A ping is answered to its sender alone; a reply shows the time it took.
  r.Receive(Vec(net::PingMessage()));
  ASSERT_EQ(r.b.host.sent.size(), 1u);
  EXPECT_EQ(r.b.host.sent[0].toId, 42u);
  EXPECT_EQ(r.b.host.sent[0].bytes, Vec(msg::HeaderOnly(msg::MsgPingReply)));
  EXPECT_TRUE(r.b.host.sent[0].guaranteed);
  // The reply's line reports the stored PingTime and then sets it back to zero.
  g.PingTime = 230;
  r.Receive(Vec(msg::HeaderOnly(msg::MsgPingReply)));
  EXPECT_EQ(r.ui.lines, (std::vector<std::string>{"PING REPLY 230 Bob"}));
  EXPECT_EQ(g.PingTime, 0);

  // The server id is the transport's sender, not the header.
  std::vector<uint8_t> server = Vec(msg::HeaderOnly(msg::MsgServerId));
  // The header's sender byte is set to 99, yet ServerId becomes 42, the transport sender's id.
  server[4] = 99;
  r.Receive(server);
  EXPECT_EQ(g.ServerId, 42u);
}

TEST(Dispatch, RelayedOriginatorComesFromTheHeader) {
  Receiver r;
  // When not peer-to-peer, the originator is read from the header's sender field (42), not from
  // the relay's transport id (5), so the tank state and the chat both reach Bob.
  r.b.game.PeerToPeer = false;
  TDXPlayPlayer relay{5, "Relay", true, nullptr};
  std::vector<uint8_t> m = Vec(msg::TankState(70, 80, 0, 0));
  m[4] = 42;
  r.Receive(m, &relay);
  EXPECT_EQ(r.remote->X, 70);
  std::vector<uint8_t> chat = net::TextMessage(msg::MsgChat, "hi");
  chat[4] = 42;
  r.Receive(chat, &relay);
  EXPECT_EQ(r.ui.lines, (std::vector<std::string>{"Bob: hi"}));
}

TEST(Dispatch, RefusedAndMeaninglessMessagesAreCountedOnly) {
  Receiver r;
  Game& g = r.b.game;
  TDXPlayPlayer self{9, "Me", false, nullptr};
  // A message whose transport sender is the local session id 9 is logged as rejected and has no
  // effect.
  r.Receive(Vec(msg::HeaderOnly(msg::MsgFragAward)), &self);
  EXPECT_TRUE(r.Logged("Rejecting DPMessage (FromID=LocalPlayerID)"));
  EXPECT_EQ(g.LocalPlayer->Frags, 0);

  // Types 0, 9, 14 and -1 mean nothing to the dispatcher. They are counted, 1 + 4 = 5 in all, but
  // raise no exception and change nothing.
  for (int32_t type : {0, 9, 14, -1}) r.Receive(Vec(msg::HeaderOnly(type)));
  EXPECT_EQ(g.MsgReceived, 5);
  EXPECT_FALSE(r.Logged("DXPlayMessage: Exception"));
  EXPECT_TRUE(r.ui.lines.empty());
  EXPECT_EQ(g.LocalPlayer->Frags, 0);
}

TEST(Dispatch, ShortLyingAndWildMessagesAreDropped) {
  Receiver r;
  Game& g = r.b.game;
  // Shortens a message to n bytes, so its type is still readable but its fields are cut.
  auto cut = [](std::vector<uint8_t> m, size_t n) {
    m.resize(n);
    return m;
  };
  auto withLength = [](std::vector<uint8_t> m, int32_t n) {
    // Writes n little-endian into the length field at offset 12; the cast makes -1 into four 0xFF
    // bytes.
    for (size_t i = 0; i < 4; ++i) m[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
    return m;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<uint8_t>> bad = {
      cut(Vec(msg::HeaderOnly(msg::MsgFragAward)), 8),          // no whole header
      cut(Vec(msg::TankState(1, 2, 3, 4)), 39),
      cut(Vec(msg::Shot(kRocket, 42, 1, 2, 3)), 47),
      cut(Vec(net::FragCountMessage(3)), 15),
      cut(Vec(net::PingMessage()), 20),
      cut(net::TextMessage(msg::MsgChat, "abc"), 15),          // no length field
      withLength(net::TextMessage(msg::MsgChat, "abc"), 8),     // length beyond the block
      withLength(net::TextMessage(msg::MsgPlayerInfo, "A,B"), -1),
      withLength(net::TextMessage(msg::MsgPlayerInfo, "A,B"), 0x7FFFFFFF),
      Vec(msg::TankState(std::nan(""), 2, 3, 4)),
      Vec(msg::Shot(kRocket, 42, 1, inf, 3)),
      Vec(msg::Shot(kRocket, 42, 1, 2, 1e300)),
  };
  // Each malformed message below is counted, logs the dispatcher's exception and has no effect: no
  // tank, no projectile, no frag, no chat line, and Bob's tank stays at kNowhere. A length of 8 is
  // too large for the 23-byte "abc" chat, because 16 + 8 = 24.
  const size_t tanks = g.Tanks.size();
  for (const auto& m : bad) {
    r.b.host.log.clear();
    r.Receive(m);
    EXPECT_TRUE(r.Logged("DXPlayMessage: Exception")) << "type " << int(m[0]) << " size " << m.size();
  }
  EXPECT_EQ(g.MsgReceived, static_cast<int32_t>(bad.size()));
  EXPECT_EQ(g.Tanks.size(), tanks);
  EXPECT_EQ(r.Projectiles(), 0);
  EXPECT_EQ(g.LocalPlayer->Frags, 0);
  EXPECT_EQ(r.remote->X, kNowhere);
  EXPECT_TRUE(r.ui.lines.empty());

  // A chat line of exactly the block's length minus 16 is read; control
  // characters arrive as blanks.
  std::vector<uint8_t> tight = cut(net::TextMessage(msg::MsgChat, "ab\ncd"), 21);
  r.Receive(tight);
  EXPECT_EQ(r.ui.lines, (std::vector<std::string>{"Bob: ab cd"}));
}

}  // namespace
}  // namespace kv
