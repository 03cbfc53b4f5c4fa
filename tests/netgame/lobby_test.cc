// The lobby on the in-memory network: searching, hosting and joining,
// greetings between machines, remote tanks following their players, and
// players leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zlb_writer.h"
#include "net/fake_transport.h"
#include "net/lobby.h"
#include "sprites/scenery.h"
#include "sprites/weapon.h"
#include "tests/sprites/battle_fixture.h"

namespace kv {
namespace {

using namespace kv::net;

struct ChatUi : ProtocolHost {
  void AddChatLine(const std::string& line) override { lines.push_back(line); }
  void ResetPickupRespawnCounter() override {}
  std::vector<std::string> lines;
};

// The match's host with the session operations of the form: they go to the lobby.
struct SessionHost : RecordingHost {
  using RecordingHost::RecordingHost;
  uint32_t LocalSessionPlayerId() override { return lobby->LocalPlayerId(); }
  bool IsSessionHost() override { return lobby->IsHost(); }
  void SessionSendMessage(uint32_t toId, const void* data, bool guaranteed, int32_t size) override {
    RecordingHost::SessionSendMessage(toId, data, guaranteed, size);
    lobby->SendMessage(toId, data, guaranteed, size);
  }
  Lobby* lobby = nullptr;
};

void TankArchive(const std::string& exeDir, const std::string& name) {
  std::filesystem::create_directories(exeDir + "Tanks");
  ZlbWriter w;
  w.Add("T" + name + ".GIF", test::BmpBytes(64, 64));
  w.Add("U" + name + ".GIF", test::BmpBytes(64, 64));
  w.Add("INFO.TXT", test::TextBytes("3\n0\n"));
  w.WriteFile(exeDir + "Tanks/" + name + ".TK");
}

// One machine: a match world, its lobby on the shared in-memory network and
// its own main-thread queue, which the test pumps.
struct Machine {
  Machine(TransportFactory* factory, const std::string& player, const std::string& tank)
      : host(b.world), lobby(b.game, ui, factory, &queue) {
    host.lobby = &lobby;
    host.surface = &b.surface;
    b.game.SetHost(&host);
    for (const char* t : {"Viper", "Brute"}) TankArchive(b.game.ExeDir, t);
    b.game.LocalPlayer->PlayerName = player;
    b.game.LoadTank(tank, b.game.LocalPlayer->TankDef);
    b.game.IsMultiplayer = true;
    b.game.PeerToPeer = true;
    lobby.InitDirectPlay();
  }
  void Pump() {
    queue.WaitForWork(2);
    queue.RunPending();
  }
  uint32_t Id() const { return lobby.LocalPlayerId(); }
  TNetPlayer* Remote(const std::string& name) {
    for (TSprite* s : b.game.Tanks)
      if (auto* t = dynamic_cast<TNetPlayer*>(s); t && t->PlayerName == name) return t;
    return nullptr;
  }
  bool HasStatus(const std::string& line) const {
    return std::find(host.status.begin(), host.status.end(), line) != host.status.end();
  }

  test::Battle b;
  ChatUi ui;
  MainThreadQueue queue;
  SessionHost host;
  Lobby lobby;  // last: its session ends first
};

// Pumps every machine until `done` holds or ten seconds pass.
template <typename Pred>
bool PumpUntil(std::initializer_list<Machine*> machines, Pred done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    for (Machine* m : machines) m->Pump();
  }
  return true;
}

#ifndef KV_NETGAME_ENET
TEST(Lobby, SearchListsSessionsOrSaysWhyNot) {
  FakeNetwork net;
  FakeTransportFactory factory(&net);
  Machine m(&factory, "Joe", "Viper");
  TFlatListBox box;
  box.items = {"old"};

  m.lobby.FlatButton1Click("127.0.0.1", box);
  EXPECT_TRUE(box.items.empty());
  EXPECT_EQ(m.host.messageBoxes, (std::vector<std::string>{"-Error- No sessions found"}));
  EXPECT_TRUE(m.host.errors.empty());  // a plain box, not an error report
  EXPECT_TRUE(m.host.clockEnabled);
  EXPECT_EQ(m.lobby.DXPlay->TCPIPSetting().HostName, "127.0.0.1");

  Guid game, other;
  ASSERT_EQ(ParseGuid(kApplicationGuid, &game), 0);
  ASSERT_EQ(ParseGuid("{00000000-0000-0000-0000-000000000001}", &other), 0);
  net.AddSession("Arena,PP,10", game);
  net.AddSession("Other,XX,0", other);
  net.AddSession("Dunes,PP,5", game);
  m.lobby.FlatButton1Click("", box);
  EXPECT_EQ(box.items, (std::vector<std::string>{"Arena,PP,10", "Dunes,PP,5"}));
  EXPECT_EQ(m.host.messageBoxes.size(), 1u);

  // Without a transport every search ends the same way, and the list stays.
  m.lobby.DXPlay->Close();  // a closed object is unbound
  m.host.clockEnabled = true;
  m.lobby.FlatButton1Click("", box);
  EXPECT_EQ(m.host.errors, (std::vector<std::string>{"-Error- Server not found"}));
  EXPECT_EQ(box.items.size(), 2u);
  EXPECT_TRUE(m.host.clockEnabled);
}

TEST(Lobby, SearchErrorTexts) {
  EXPECT_EQ(SearchErrorText(DPERR_UNINITIALIZED), "DPERR_UNINITIALIZED");
  EXPECT_EQ(SearchErrorText(static_cast<int32_t>(0x8877015E)), "DPERR_CONNECTING");
  EXPECT_EQ(SearchErrorText(DPERR_USERCANCEL), "");  // codes not in the table show nothing
}

#endif

// The same match on the in-memory network and, in the integration build,
// on real ENet over loopback (the host on a port of its own).
class LobbyMatch : public ::testing::TestWithParam<bool> {
 protected:
  LobbyMatch() {
    if (GetParam()) {
      const int port = 41000 + static_cast<int>(getpid() % 8000) * 3;
      ::setenv("KELVANDOR_PORT", std::to_string(port).c_str(), 1);
      hostText = "127.0.0.1:" + std::to_string(port);
      factory = &DefaultTransportFactory();
    } else {
      factory = &fake;
    }
  }
  FakeNetwork net;
  FakeTransportFactory fake{&net};
  TransportFactory* factory = nullptr;
  std::string hostText;
};

TEST_P(LobbyMatch, HostAndJoinerMeetAndPlay) {
  Machine host(factory, "Alice", "Viper");
  Machine joiner(factory, "Bob", "Brute");
  EXPECT_TRUE(host.host.log.end() !=
              std::find(host.host.log.begin(), host.host.log.end(), "ENTER -> InitDirectPlay"));

  host.lobby.Open(true, "Arena,PP,10", "Alice");
  EXPECT_TRUE(host.lobby.IsHost());
  host.b.Player(100, 100);
  EXPECT_EQ(host.b.game.LocalPlayer->PlayerID, static_cast<int32_t>(host.Id()));
  // The host's own arrival greets nobody.
  EXPECT_TRUE(host.host.sent.empty());
  EXPECT_TRUE(host.host.status.empty());

  TFlatListBox box;
  joiner.lobby.FlatButton1Click(hostText, box);
  ASSERT_EQ(box.items, (std::vector<std::string>{"Arena,PP,10"}));
  joiner.lobby.Open(false, box.items[0], "Bob");
  EXPECT_FALSE(joiner.lobby.IsHost());
  SendPlayerInfo(joiner.b.game, 0, "Bob,Brute");
  joiner.b.Player(300, 300);

  ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return host.Remote("Bob") && joiner.Remote("Alice"); }));
  EXPECT_TRUE(host.HasStatus("Bob Connected"));
  // The host greeted the newcomer alone.
  ASSERT_EQ(host.host.sent.size(), 1u);
  EXPECT_EQ(host.host.sent[0].toId, joiner.Id());
  EXPECT_EQ(host.host.sent[0].bytes, TextMessage(msg::MsgPlayerInfo, "Alice,Viper"));

  TNetPlayer* bob = host.Remote("Bob");
  EXPECT_EQ(bob->PlayerID, static_cast<int32_t>(joiner.Id()));
  EXPECT_EQ(bob->TankDef.Name, "Brute");
  TNetPlayer* alice = joiner.Remote("Alice");
  EXPECT_EQ(alice->PlayerID, static_cast<int32_t>(host.Id()));
  EXPECT_EQ(alice->TankDef.Name, "Viper");

  // The joiner's tank state places its tank on the host; its shot flies there.
  auto state = msg::TankState(640, 480, 64, 192);
  joiner.b.game.SendMsg(0, state.data(), false, static_cast<int32_t>(state.size()));
  auto shot = msg::Shot(kGrenade, joiner.b.game.LocalPlayer->PlayerID, 656, 496, 192);
  joiner.b.game.SendMsg(0, shot.data(), false, static_cast<int32_t>(shot.size()));
  TWeapon* grenade = nullptr;
  ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] {
    for (TSprite* s : host.b.game.engine.Sprites())
      if (auto* w = dynamic_cast<TWeapon*>(s)) grenade = w;
    return grenade != nullptr;
  }));
  EXPECT_EQ(bob->X, 640);
  EXPECT_EQ(bob->Y, 480);
  EXPECT_EQ(bob->HullAngle, 64);
  EXPECT_EQ(grenade->Owner, static_cast<int32_t>(joiner.Id()));
  EXPECT_EQ(grenade->Kind, kGrenade);

  // Chat reaches the other machine with the sender's name.
  SendChat(host.b.game, "gg");
  ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return !joiner.ui.lines.empty(); }));
  EXPECT_EQ(joiner.ui.lines[0], "Alice: gg");

  // Bob leaves: his tank goes, and the next tank takes its slot.
  const auto slot = std::find(host.b.game.Tanks.begin(), host.b.game.Tanks.end(), bob) - host.b.game.Tanks.begin();
  joiner.lobby.Close();
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.HasStatus("Bob Disconnected"); }));
  EXPECT_EQ(bob->X, kNowhere);
  EXPECT_TRUE(bob->IsDead());
  TDummy* dummy = dynamic_cast<TDummy*>(host.b.game.Tanks[static_cast<size_t>(slot)]);
  ASSERT_NE(dummy, nullptr);
  EXPECT_FALSE(dummy->Visible);
  EXPECT_FALSE(dummy->Collisioned);
  host.b.Frame();  // the placeholder neither moves nor draws; the old tank is freed
  TForceBot* next = host.b.game.engine.Create<TForceBot>();
  host.b.game.AddTank(next);
  EXPECT_EQ(host.b.game.Tanks[static_cast<size_t>(slot)], next);
}

#ifdef KV_NETGAME_ENET
INSTANTIATE_TEST_SUITE_P(Enet, LobbyMatch, ::testing::Values(true));
#else
INSTANTIATE_TEST_SUITE_P(InMemory, LobbyMatch, ::testing::Values(false));

TEST(Lobby, NewcomerIsGreetedByEveryMachine) {
  FakeNetwork net;
  FakeTransportFactory factory(&net);
  Machine a(&factory, "A", "Viper"), b(&factory, "B", "Brute"), c(&factory, "C", "Viper");
  a.lobby.Open(true, "Arena,PP,0", "A");
  b.lobby.Open(false, "Arena,PP,0", "B");
  SendPlayerInfo(b.b.game, 0, "B,Brute");
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Remote("B") && b.Remote("A"); }));

  c.lobby.Open(false, "Arena,PP,0", "C");
  SendPlayerInfo(c.b.game, 0, "C,Viper");
  ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] {
    return c.Remote("A") && c.Remote("B") && a.Remote("C") && b.Remote("C");
  }));
  int infos = 0;
  for (const auto& m : c.host.sent) infos += m.bytes[0] == msg::MsgPlayerInfo;
  EXPECT_EQ(infos, 1);  // its own, to all
  EXPECT_EQ(c.b.game.Tanks.size(), 2u);
}
#endif

}  // namespace
}  // namespace kv
