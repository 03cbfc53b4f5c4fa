// Two main forms on the in-memory network: one hosts a match from the
// multiplayer panel, the other searches, joins, sees the host's tank and
// leaves again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "archive/zlb_writer.h"
#include "net/fake_transport.h"
#include "sprites/scenery.h"
#include "tests/app/rig.h"
#include "tests/sprites/battle_fixture.h"

namespace {

using namespace kv;
using kvtest::FormRig;

// Each NetForm has its own FormRig and queue but shares the transport factory. It writes a
// playable Arena level into the game folder before building the form, so mplevelbox can offer it.
struct NetForm {
  NetForm(net::TransportFactory* factory, const std::string& player) {
    // A level that can be played: a picture and one start point.
    ZlbWriter w;
    w.Add("LEVEL.BMP", test::BmpBytes(640, 480));
    w.Add("Auto.KVS", test::TextBytes("// V2\nADDSP 100,100,0\nADDSP 300,100,0\n"));
    w.WriteFile(rig.game + "Levels/Arena.LEV");

    FormOptions o;
    o.args = {"DEBUG"};
    o.exeDir = rig.game;
    o.workDir = rig.dir.Path();
    o.settingsPath = rig.settings;
    o.clock = &rig.clock;
    o.headlessTarget = &rig.target;
    o.sound = &rig.sound;
    o.keyboard = &rig.keyboard;
    o.messageBox = [this](const std::string& text) { rig.messages.push_back(text); };
    o.seed = 99;
    o.transport = factory;
    o.mainQueue = &queue;
    rig.form = std::make_unique<TForm1>(std::move(o));
    form().FormActivate();
    form().Controls.PlayerNameEdit.text = player;
    form().Controls.tankbox.SetItemIndex(0);
    auto& levels = form().Controls.mplevelbox.items;
    form().Controls.mplevelbox.SetItemIndex(
        static_cast<int>(std::find(levels.begin(), levels.end(), "Arena") - levels.begin()));
    form().Controls.mpfraglimitbox.value = 10;
  }
  TForm1& form() { return *rig.form; }
  Game& game() { return form().GetGame(); }
  // Finds a remote tank by scanning Tanks for a TNetPlayer with that name; returns null if there
  // is none.
  TNetPlayer* Remote(const std::string& name) {
    for (TSprite* s : game().Tanks)
      if (auto* t = dynamic_cast<TNetPlayer*>(s); t && t->PlayerName == name) return t;
    return nullptr;
  }
  size_t LogCount(const std::string& line) {
    const auto lines = rig.LogLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }

  MainThreadQueue queue;  // before the form: the session object posts to it
  FormRig rig;
};

// Each form's session posts to its own queue, so every queue is pumped in turn for up to 2 ms
// each, with a 10-second deadline overall.
template <typename Pred>
bool PumpUntil(std::initializer_list<NetForm*> forms, Pred done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    for (NetForm* f : forms) {
      f->queue.WaitForWork(2);
      f->queue.RunPending();
    }
  }
  return true;
}

TEST(NetworkMatch, HostSearchJoinAndLeaveThroughTheForms) {
  net::FakeNetwork network;
  net::FakeTransportFactory factory(&network);
  NetForm host(&factory, "Alice");
  NetForm joiner(&factory, "Bob");
  EXPECT_EQ(host.LogCount("ENTER -> InitDirectPlay"), 1u);

  // Joining without a search finds nothing to choose.
  joiner.form().Controls.mptab.tabIndex = 0;
  // On tab 0 (joining), starting with no session chosen shows the message once, logs it, and
  // leaves the clock running.
  joiner.game().StartGame(0);
  EXPECT_EQ(joiner.rig.messages, (std::vector<std::string>{"Choose a Session first"}));
  EXPECT_EQ(joiner.LogCount("ErrorMsg: Choose a Session first"), 1u);
  EXPECT_TRUE(joiner.form().ClockEnabled());

  // Tab 1 hosts, and the host's game player ID matches its session player ID.
  host.form().Controls.mptab.tabIndex = 1;
  host.game().StartGame(0);
  ASSERT_EQ(host.game().world.GameScreen, ScreenMatch) << ::testing::PrintToString(host.rig.messages);
  EXPECT_TRUE(host.form().IsSessionHost());
  EXPECT_NE(host.form().LocalSessionPlayerId(), 0u);
  EXPECT_EQ(host.game().LocalPlayer->PlayerID, static_cast<int32_t>(host.form().LocalSessionPlayerId()));

  joiner.form().Controls.hostedit.text = "127.0.0.1";
  joiner.form().FlatButton1Click();
  // The search uses the host edit's address. The listed entry carries the level name and the frag
  // limit of 10 that the host set.
  ASSERT_EQ(joiner.form().Controls.sessionbox.items, (std::vector<std::string>{"Arena,PP,10"}));
  joiner.form().Controls.sessionbox.SetItemIndex(0);
  joiner.game().StartGame(0);
  ASSERT_EQ(joiner.game().world.GameScreen, ScreenMatch) << ::testing::PrintToString(joiner.rig.messages);
  EXPECT_FALSE(joiner.form().IsSessionHost());
  EXPECT_EQ(joiner.game().FragLimit, 10);

  // Both sides need pumping before each sees the other's tank.
  ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return host.Remote("Bob") && joiner.Remote("Alice"); }));
  // DXPlayAddPlayer ran twice on the host: once for its own player, then once for Bob.
  EXPECT_EQ(host.LogCount("ENTER -> DXPlayAddPlayer"), 2u);  // its own player, then Bob
  EXPECT_EQ(host.form().Ui.StatusMessage, "Bob Connected");
  EXPECT_GE(host.game().MsgReceived, 1);

  // The joiner ends its match: the host's tank list keeps a placeholder.
  joiner.game().ExitGame();
  EXPECT_EQ(joiner.LogCount("ENTER -> InitDirectPlay"), 2u);
  EXPECT_EQ(joiner.form().LocalSessionPlayerId(), 0u);
  ASSERT_TRUE(PumpUntil({&host}, [&] { return host.form().Ui.StatusMessage == "Bob Disconnected"; }));
  EXPECT_EQ(host.Remote("Bob"), nullptr);
  EXPECT_EQ(std::count_if(host.game().Tanks.begin(), host.game().Tanks.end(),
                          [](TSprite* s) { return dynamic_cast<TDummy*>(s) != nullptr; }),
            1);

  // Program end leaves the session.
  host.form().FormCloseQuery();
  EXPECT_EQ(host.LogCount("Closing recent DXPlay connection"), 1u);
  EXPECT_EQ(host.form().LocalSessionPlayerId(), 0u);
}

}  // namespace
