// The session layer's own logic, on the in-memory transport.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/dxplay.h"
#include "net/enet_transport.h"
#include "net/fake_transport.h"

namespace {

using namespace kv::net;
using kv::MainThreadQueue;

constexpr const char* kAppGuid = "{4E3FBF94-F884-43AF-A2D4-03B79AB463EC}";

// One "machine": a layer bound to the in-memory TCP/IP provider, with its own
// main-thread queue that the test pumps.
struct Machine {
  // The members are built in declaration order (factory, queue, events, play), so play gets a
  // working factory and queue and is destroyed first. Choosing provider 0 here gives play a bound
  // transport before any test opens a session.
  explicit Machine(FakeNetwork* net) : factory(net), play(&factory, &queue) {
    play.SetProvider(play.Providers().Strings(0));
    play.SetGUID(kAppGuid);
    // Each handler appends one line to events, so tests can compare the exact order of what the
    // layer reported, such as "add Alice" followed by "msg Bob: back".
    play.OnAddPlayer = [this](TCustomDXPlay*, TDXPlayPlayer* p) {
      events.push_back("add " + p->Name);
    };
    play.OnDeletePlayer = [this](TCustomDXPlay*, TDXPlayPlayer* p) {
      events.push_back("delete " + p->Name);
    };
    // The payload is copied as exactly size bytes, not up to a terminator: sending "hello" with
    // size 5 records "msg Alice: hello".
    play.OnMessage = [this](TCustomDXPlay*, TDXPlayPlayer* from, const void* data, int32_t size) {
      events.push_back("msg " + from->Name + ": " +
                       std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
    };
    play.OnSessionLost = [this](TCustomDXPlay*) { events.push_back("lost"); };
    play.OnClose = [this](TCustomDXPlay*) { events.push_back("close"); };
  }
  // Gives the test the fake transport's records (sent messages, opened instance, bound address,
  // created names) and lets it inject incoming data.
  FakeTransport* transport() { return factory.last; }

  // Runs hand-overs until `done` holds or two seconds pass.
  template <typename Pred>
  bool PumpUntil(Pred done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      // WaitForWork(5) blocks for up to 5 ms for a posted hand-over, so done and the deadline are
      // checked again at least that often. RunPending then runs the hand-overs on the test thread,
      // which acts as the main thread.
      queue.WaitForWork(5);
      queue.RunPending();
    }
    return true;
  }
  // Runs hand-overs for a short while (for "nothing happens" checks).
  void Pump(int ms = 50) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Unlike PumpUntil, this never returns early, so anything a skipped arrival might still
    // trigger gets ms milliseconds to show up before the test checks that nothing changed.
    while (std::chrono::steady_clock::now() < until) {
      queue.WaitForWork(5);
      queue.RunPending();
    }
  }

  FakeTransportFactory factory;
  MainThreadQueue queue;
  std::vector<std::string> events;  // before play: its close handler writes here
  TDXPlay play;
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Routes the layer's error display into errors. This lets tests see failures reported during
    // the receive processing, which are not thrown to the caller.
    SetApplicationErrorDisplay([this](const std::string& text) { errors.push_back(text); });
  }
  // Clears the display hook so a later test cannot write into this fixture's destroyed errors
  // vector.
  void TearDown() override { SetApplicationErrorDisplay(nullptr); }

  // Returns the message of a thrown EDXPlayError, or "(no error)" if nothing was thrown. Any other
  // exception type passes through, which is why EAbort is checked with EXPECT_THROW instead.
  template <typename F>
  static std::string ErrorOf(F f) {
    try {
      f();
    } catch (const EDXPlayError& e) {
      return e.what();
    }
    return "(no error)";
  }

  // Declared in the fixture, so the shared network outlives every Machine built inside a test
  // body.
  FakeNetwork net;
  std::vector<std::string> errors;
};

TEST_F(LayerTest, SendBeforeOpenAndAfterCloseDoesNothing) {
  Machine a(&net);
  const char data[] = "abcd";
  // Before Open, the send is dropped without a transport record. After Close, even a 1-byte
  // message, which throws while a session is open, does not throw, so the size check only applies
  // to an open session.
  a.play.SendMessage(0, data, true, 4);
  EXPECT_TRUE(a.transport()->sent.empty());
  a.play.Open(true, "Session", "Alice");
  a.play.Close();
  EXPECT_NO_THROW(a.play.SendMessage(0, data, true, 4));
  EXPECT_NO_THROW(a.play.SendMessage(0, data, true, 1));
}

TEST_F(LayerTest, MessagesOfFewerThanFourBytesAreIllegal) {
  Machine a(&net);
  a.play.Open(true, "Session", "Alice");
  const char data[] = "abcd";
  for (int size : {0, 1, 2, 3})
    EXPECT_EQ(ErrorOf([&] { a.play.SendMessage(0, data, true, size); }),
              "The message form is illegal")
        << size;
  // With the third argument false, the transport record carries flags 0, and the sender is the
  // local player's ID.
  a.play.SendMessage(0, data, false, 4);
  ASSERT_EQ(a.transport()->sent.size(), 1u);
  EXPECT_EQ(a.transport()->sent[0].flags, 0u);
  EXPECT_EQ(a.transport()->sent[0].from, a.play.LocalSessionPlayer()->ID);
}

TEST_F(LayerTest, MessageToOwnIdComesBackAtOnceWithoutTheTransport) {
  Machine a(&net);
  a.play.Open(true, "Session", "Alice");
  a.events.clear();
  const char data[] = "ping";
  TDXPlayPlayer* from = nullptr;
  // Replaces the recording handler so the test can capture the sender pointer itself.
  a.play.OnMessage = [&](TCustomDXPlay*, TDXPlayPlayer* f, const void*, int32_t) { from = f; };
  // A message addressed to the local ID is delivered synchronously: from is set before SendMessage
  // returns, with no pumping and no transport record.
  a.play.SendMessage(a.play.LocalSessionPlayer()->ID, data, true, 4);
  EXPECT_EQ(from, a.play.LocalSessionPlayer());
  EXPECT_TRUE(a.transport()->sent.empty());
}

TEST_F(LayerTest, TooLargeMessageIsRefusedNotCut) {
  Machine a(&net);
  Machine b(&net);
  a.play.Open(true, "Session", "Alice");
  b.play.Open(false, "Session", "Bob");
  // One byte over kMaxMessageSize throws an error containing "too large". Exactly kMaxMessageSize
  // arrives whole: b's second event (after "add Bob") is as long as the "msg Alice: " prefix plus
  // kMaxMessageSize.
  std::vector<char> big(kMaxMessageSize + 1, 'x');
  EXPECT_NE(ErrorOf([&] {
              a.play.SendMessage(0, big.data(), true, static_cast<int32_t>(big.size()));
            }).find("too large"),
            std::string::npos);
  a.play.SendMessage(0, big.data(), true, static_cast<int32_t>(kMaxMessageSize));
  ASSERT_TRUE(b.PumpUntil([&] { return b.events.size() == 2; }));
  EXPECT_EQ(b.events[1].size(), std::string("msg Alice: ").size() + kMaxMessageSize);
}

TEST_F(LayerTest, TwoMachinesSeeEachOtherAndExchangeMessages) {
  Machine a(&net);
  Machine b(&net);
  a.play.Open(true, "Session", "Alice");
  EXPECT_EQ(a.events, (std::vector<std::string>{"add Alice"}));  // the local player, at open
  EXPECT_TRUE(a.play.IsHost());

  // The session list comes from the shared FakeNetwork, where a already opened it, so b sees it
  // before opening anything.
  ASSERT_EQ(b.play.Sessions().Count(), 1);
  b.play.Open(false, "Session", "Bob");
  EXPECT_FALSE(b.play.IsHost());
  // The joiner learns the players already there without events.
  EXPECT_EQ(b.events, (std::vector<std::string>{"add Bob"}));
  // Index 0 is the local player and index 1 is the player who was already in the session.
  ASSERT_EQ(b.play.Players().Count(), 2);
  EXPECT_EQ(b.play.Players()[1]->Name, "Alice");
  EXPECT_TRUE(b.play.Players()[1]->Remote);
  EXPECT_FALSE(b.play.Players()[0]->Remote);

  // a hears of Bob only through its receive side, as a hand-over on a's queue, so a must be
  // pumped.
  ASSERT_TRUE(a.PumpUntil([&] { return a.events.size() == 2; }));
  EXPECT_EQ(a.events[1], "add Bob");

  // Sent to ID 0, the message reaches b.
  a.play.SendMessage(0, "hello", true, 5);
  b.play.SendMessage(a.play.LocalSessionPlayer()->ID, "back", true, 4);
  ASSERT_TRUE(b.PumpUntil([&] { return b.events.size() == 2; }));
  EXPECT_EQ(b.events[1], "msg Alice: hello");
  ASSERT_TRUE(a.PumpUntil([&] { return a.events.size() == 3; }));
  EXPECT_EQ(a.events[2], "msg Bob: back");

  // The close event fires synchronously inside Close; a sees "delete Bob" only after being pumped.
  b.play.Close();
  EXPECT_EQ(b.events.back(), "close");
  ASSERT_TRUE(a.PumpUntil([&] { return a.events.size() == 4; }));
  EXPECT_EQ(a.events[3], "delete Bob");
  EXPECT_EQ(a.play.Players().Count(), 1);
}

TEST_F(LayerTest, HostRoleMovesToAJoinerOnlyWhenTheTransportSaysSo) {
  Machine a(&net);
  Machine b(&net);
  a.play.Open(true, "Session", "Alice");
  b.play.Open(false, "Session", "Bob");
  EXPECT_TRUE(a.play.IsHost());
  EXPECT_FALSE(b.play.IsHost());
  // b becomes host only once a hand-over from its transport arrives, so b must be pumped until
  // IsHost turns true.
  a.play.Close();
  ASSERT_TRUE(b.PumpUntil([&] { return b.play.IsHost(); }));
  EXPECT_EQ(b.events.back(), "delete Alice");
}

TEST_F(LayerTest, OwnCreateAndDestroyAndUnknownDestroyAreIgnored) {
  Machine a(&net);
  a.play.Open(true, "Session", "Alice");
  a.events.clear();
  const uint32_t me = a.play.LocalSessionPlayer()->ID;
  // Injected with sender 0: a create and a destroy for the local ID, a destroy for an unknown ID,
  // a 3-byte message and an unknown type all pass without events or errors. Only CreatePlayer(77,
  // "") adds a player, and its empty name gives the event "add ".
  a.transport()->Inject(0, sysmsg::CreatePlayer(me, "Alice again"));
  a.transport()->Inject(0, sysmsg::DestroyPlayer(me));
  a.transport()->Inject(0, sysmsg::DestroyPlayer(0xBEEF));
  a.transport()->Inject(0, {1, 2, 3});                    // too short: skipped
  a.transport()->Inject(0, sysmsg::Plain(0x777));         // unknown type
  a.transport()->Inject(0, sysmsg::CreatePlayer(77, ""));  // a real arrival, no name
  a.transport()->Inject(0, sysmsg::CreatePlayer(77, "twice"));  // already listed
  // The test waits for the one expected event, then pumps on so that late events from the skipped
  // messages would also be caught.
  ASSERT_TRUE(a.PumpUntil([&] { return a.events.size() == 1; }));
  a.Pump();
  EXPECT_EQ(a.events, (std::vector<std::string>{"add "}));
  ASSERT_EQ(a.play.Players().Count(), 2);
  EXPECT_EQ(a.play.Players()[0], a.play.LocalSessionPlayer());
  EXPECT_EQ(a.play.Players()[1]->ID, 77u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(LayerTest, MessageFromUnknownSenderEndsThePassIntoTheErrorDisplay) {
  Machine a(&net);
  Machine b(&net);
  a.play.Open(true, "Session", "Alice");
  b.play.Open(false, "Session", "Bob");
  ASSERT_TRUE(a.PumpUntil([&] { return a.events.size() == 2; }));
  a.events.clear();
  const uint32_t bob = b.play.LocalSessionPlayer()->ID;
  // The first message in the batch comes from an unknown ID. The failed lookup ends the whole pass
  // and goes to the error display, and Bob's "real" waits until the next arrival starts a new
  // pass, where it is delivered before "next".
  a.transport()->InjectBatch({{0x5EED, {'f', 'a', 'k', 'e'}}, {bob, {'r', 'e', 'a', 'l'}}});
  ASSERT_TRUE(a.PumpUntil([&] { return !errors.empty(); }));
  a.Pump();
  EXPECT_EQ(errors, (std::vector<std::string>{"The player of specified ID is not found"}));
  EXPECT_TRUE(a.events.empty());  // the rest waits for the next arrival
  b.play.SendMessage(0, "next", true, 4);
  ASSERT_TRUE(a.PumpUntil([&] { return a.events.size() == 2; }));
  EXPECT_EQ(a.events, (std::vector<std::string>{"msg Bob: real", "msg Bob: next"}));
}

TEST_F(LayerTest, SessionLostClosesFromInsideTheProcessing) {
  Machine a(&net);
  a.play.Open(true, "Session", "Alice");
  a.events.clear();
  // DPSYS_SESSIONLOST makes the layer report "lost" and then "close" from within its own
  // processing, leaving no players, no local player and an empty provider name.
  a.transport()->Inject(0, sysmsg::Plain(DPSYS_SESSIONLOST));
  ASSERT_TRUE(a.PumpUntil([&] { return !a.play.Opened(); }));
  EXPECT_EQ(a.events, (std::vector<std::string>{"lost", "close"}));
  EXPECT_EQ(a.play.Players().Count(), 0);
  EXPECT_EQ(a.play.LocalSessionPlayer(), nullptr);
  EXPECT_EQ(a.play.ProviderName(), "");
  // The ended thread is collected without a second close.
  a.play.SetProvider(a.play.Providers().Strings(0));
  a.play.Open(true, "Again", "Alice");
  EXPECT_TRUE(a.play.Opened());
}

TEST_F(LayerTest, CloseWhileTheReceiveThreadWaitsForTheMainThreadDoesNotHang) {
  Machine a(&net);
  a.play.Open(true, "Session", "Alice");
  a.transport()->Inject(0, sysmsg::CreatePlayer(50, "Zed"));
  // The injected create waits as a hand-over that nothing runs. Close must still return, after
  // which the queue holds no pending work and the layer is closed.
  ASSERT_TRUE(a.queue.WaitForWork(2000));  // the hand-over is queued, not run
  a.play.Close();
  EXPECT_EQ(a.queue.Pending(), 0u);
  EXPECT_FALSE(a.play.Opened());
}

TEST_F(LayerTest, JoiningANameListedTwiceJoinsTheFirst) {
  // An immediately invoked lambda yields a const Guid parsed from the application text, used to
  // tag the fake sessions.
  const Guid app = [] {
    Guid g;
    ParseGuid(kAppGuid, &g);
    return g;
  }();
  // Of the three sessions named "Twin", only the two with the application GUID are listed. Joining
  // by name opens the first one added.
  Guid first = net.AddSession("Twin", app);
  net.AddSession("Twin", app);
  net.AddSession("Twin", Guid{});  // another game's session is not listed
  Machine a(&net);
  ASSERT_EQ(a.play.Sessions().Count(), 2);
  a.play.Open(false, "Twin", "Alice");
  EXPECT_EQ(a.transport()->opened_instance, first);
  EXPECT_EQ(a.play.SessionName(), "Twin");
}

TEST_F(LayerTest, AfterCloseSearchingNeedsAProviderAgain) {
  Machine a(&net);
  // Searching works with the provider chosen at construction. After Close, both FindSessions and
  // Sessions throw, while the provider list keeps its single entry.
  a.play.FindSessions();
  a.play.Close();
  EXPECT_EQ(ErrorOf([&] { a.play.FindSessions(); }), "TDXPlay component is not connected now.");
  EXPECT_EQ(ErrorOf([&] { a.play.Sessions(); }), "TDXPlay component is not connected now.");
  EXPECT_EQ(a.play.Providers().Count(), 1);  // the provider list survives
}

TEST_F(LayerTest, OpenErrorsInOrder) {
  Machine a(&net);
  // Checks run in this order: session name, player name, the lookup of a session to join, then the
  // transport's open result. DPERR_USERCANCEL becomes EAbort and leaves the layer unopened. After
  // Close, the not-connected error comes before even the name check.
  EXPECT_EQ(ErrorOf([&] { a.play.Open(true, "", ""); }), "Session name is not specified");
  EXPECT_EQ(ErrorOf([&] { a.play.Open(true, "S", ""); }), "Player name is not specified");
  EXPECT_EQ(ErrorOf([&] { a.play.Open(false, "Nowhere", "Alice"); }),
            "Session 'Nowhere' not found");
  a.transport()->open_result = DPERR_GENERIC;
  EXPECT_EQ(ErrorOf([&] { a.play.Open(true, "S", "Alice"); }), "Session S cannot be opened");
  a.transport()->open_result = DPERR_USERCANCEL;
  EXPECT_THROW(a.play.Open(true, "S", "Alice"), EAbort);
  EXPECT_FALSE(a.play.Opened());
  a.play.Close();
  EXPECT_EQ(ErrorOf([&] { a.play.Open(true, "", ""); }),
            "TDXPlay component is not connected now.");
}

TEST_F(LayerTest, FullSessionCannotBeOpened) {
  Machine a(&net);
  Machine b(&net);
  // With MaxPlayers 1, the host alone fills the session, and the joiner gets the general
  // cannot-be-opened text.
  a.play.MaxPlayers = 1;
  a.play.Open(true, "Small", "Alice");
  EXPECT_EQ(ErrorOf([&] { b.play.Open(false, "Small", "Bob"); }), "Session Small cannot be opened");
}

TEST_F(LayerTest, ProviderErrors) {
  Machine a(&net);
  // An unknown provider name and a factory failure both leave ProviderName empty. An empty name is
  // accepted with no transport, so a later search reports not connected.
  EXPECT_EQ(ErrorOf([&] { a.play.SetProvider("Modem"); }), "Provider 'Modem' not found");
  EXPECT_EQ(a.play.ProviderName(), "");
  a.factory.fail_create = true;
  EXPECT_EQ(ErrorOf([&] { a.play.SetProvider(a.play.Providers().Strings(0)); }),
            "DirectPlay cannot be initialized");
  EXPECT_EQ(a.play.ProviderName(), "");
  a.play.SetProvider("");  // no transport, no error
  EXPECT_EQ(ErrorOf([&] { a.play.FindSessions(); }), "TDXPlay component is not connected now.");
}

TEST_F(LayerTest, AddressCarriesTheTcpIpSettingWhenEnabled) {
  Machine a(&net);
  // The setting must be filled in before SetProvider, which builds the address when binding. The
  // port is stored low byte first: 4000 is 0x0FA0, giving {0xA0, 0x0F}, and the host name ends
  // with a 0 byte.
  a.play.TCPIPSetting().Enabled = true;
  a.play.TCPIPSetting().HostName = "example";
  a.play.TCPIPSetting().Port = 4000;
  a.play.SetProvider(a.play.Providers().Strings(0));
  const auto& address = a.transport()->bound_address;
  ASSERT_EQ(address.size(), 3u);
  EXPECT_EQ(address[0].type, DPAID_ServiceProvider);
  EXPECT_EQ(address[1].type, DPAID_INet);
  EXPECT_EQ(address[1].data, (std::vector<uint8_t>{'e', 'x', 'a', 'm', 'p', 'l', 'e', 0}));
  EXPECT_EQ(address[2].type, DPAID_INetPort);
  EXPECT_EQ(address[2].data, (std::vector<uint8_t>{0xA0, 0x0F}));
}

TEST_F(LayerTest, LongPlayerNameIsCutForTheTransportOnly) {
  Machine a(&net);
  // The transport receives only the first 1024 characters of a 2000-character name, while the
  // local player keeps the full name.
  const std::string name(2000, 'n');
  a.play.Open(true, "Session", name);
  ASSERT_EQ(a.transport()->created_names.size(), 1u);
  EXPECT_EQ(a.transport()->created_names[0], name.substr(0, 1024));
  EXPECT_EQ(a.play.LocalSessionPlayer()->Name, name);
}

TEST_F(LayerTest, GuidTextIsParsedToItsCanonicalForm) {
  Machine a(&net);
  struct Case {
    const char* in;
    const char* out;  // null: an error
  } cases[] = {
      {"{4e3fbf94-f884-43af-a2d4-03b79ab463ec}", "{4E3FBF94-F884-43AF-A2D4-03B79AB463EC}"},
      {"", "{00000000-0000-0000-0000-000000000000}"},
      {"4E3FBF94-F884-43AF-A2D4-03B79AB463EC", nullptr},
      {"{4E3FBF94-F884-43AF-A2D4-03B79AB463E}", nullptr},
      {"{4E3FBF94-F884-43AF-A2D4-03B79AB463EG}", nullptr},
      {"{4E3FBF94:F884-43AF-A2D4-03B79AB463EC}", nullptr},
      {"not a guid", nullptr},
  };
  for (const Case& c : cases) {
    // Resetting to the application GUID before each case lets a failing case check that the
    // previous value is kept unchanged.
    a.play.SetGUID(kAppGuid);
    if (c.out) {
      a.play.SetGUID(c.in);
      // Accepted text comes back in upper case, as the first case shows for lowercase input.
      EXPECT_EQ(a.play.GUID(), c.out) << c.in;
    } else {
      EXPECT_EQ(ErrorOf([&] { a.play.SetGUID(c.in); }), "Invalid class string") << c.in;
      EXPECT_EQ(a.play.GUID(), kAppGuid);
    }
  }
  // A code the library does not know is formatted with its number.
  EXPECT_EQ(SysErrorMessage(12345), "Unknown Error (12345)");
}

TEST_F(LayerTest, PlayersIndexOfAndFind) {
  TDXPlayPlayers players;
  players.Add()->ID = 5;
  players.Add()->ID = 9;
  // IndexOf returns -1 for an ID that is not listed, while Find throws the same error the receive
  // pass reports.
  EXPECT_EQ(players.IndexOf(9), 1);
  EXPECT_EQ(players.IndexOf(7), -1);
  EXPECT_EQ(players.Find(5), players[0]);
  EXPECT_EQ(ErrorOf([&] { players.Find(7); }), "The player of specified ID is not found");
}

TEST(HostText, HostAndOptionalPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"", true, "127.0.0.1", 0},
      {"gamebox", true, "gamebox", 0},
      {"10.1.2.3:4000", true, "10.1.2.3", 4000},
      {":40001", true, "127.0.0.1", 40001},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:4a", false, "", 0},
      {"host:", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host;
    // port starts at 1, so each accepted case proves SplitHostPort wrote the port itself,
    // including 0 when no port is given.
    uint16_t port = 1;
    // An empty host means 127.0.0.1. A port, if given, must be digits in the range 1..65535; a
    // trailing colon with nothing after it is refused.
    ASSERT_EQ(SplitHostPort(c.text, &host, &port), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

}  // namespace
