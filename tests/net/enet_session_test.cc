// Sessions over real ENet on loopback: several machines as threads of this
// process (each with its own main-thread loop), and kvnet processes where a
// machine has to die for real.
#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/dxplay.h"
#include "net/enet_transport.h"

// The POSIX environment is copied into the kvnet child, with KELVANDOR_PORT replaced.
extern char** environ;

namespace {

using namespace kv::net;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Searches report only sessions with the same application id. The "Other" machine's empty result
// depends on this.
constexpr const char* kAppGuid = "{4E3FBF94-F884-43AF-A2D4-03B79AB463EC}";
constexpr const char* kSession = "Arena,PP,10";

// Each process gets a block of five ports from 40000 to 59995, and the tests use base_ up to base_
// + 4. For example, pid 12345 gives 12345 % 4000 = 345, so the base is 40000 + 345 * 5 = 41725.
uint16_t BasePort() { return static_cast<uint16_t>(40000 + (getpid() % 4000) * 5); }

// One machine: a thread with its own main-thread queue and session layer.
class Machine {
 public:
  // The constructor blocks until Loop has published play_, so Do and Post never run against a null
  // session layer.
  Machine(std::string name, uint16_t port) : name_(std::move(name)), port_(port) {
    thread_ = std::thread([this] { Loop(); });
    std::unique_lock<std::mutex> lock(mutex_);
    ready_cv_.wait(lock, [&] { return play_ != nullptr; });
  }
  ~Machine() { Stop(); }

  // The joinable check lets Stop run twice, as when a test stops a machine before its destructor.
  // The empty task wakes the loop so it sees stop_.
  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    queue_.Post([] {});
    thread_.join();
  }

  // Runs f on the machine's main thread and waits for it.
  void Do(const std::function<void(TDXPlay&)>& f) {
    // An exception thrown on the machine's thread is carried back and rethrown in the caller.
    std::exception_ptr error;
    queue_.RunAndWait([&] {
      try {
        f(*play_);
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
  }
  // Post returns at once, and the copied function runs later on the machine's thread.
  void Post(std::function<void(TDXPlay&)> f) {
    queue_.Post([this, f = std::move(f)] { f(*play_); });
  }

  void Host() { Do([&](TDXPlay& p) { p.Open(true, kSession, name_); }); }
  std::vector<std::string> Search(uint16_t port) {
    std::vector<std::string> names;
    Do([&](TDXPlay& p) {
      p.TCPIPSetting().HostName = "127.0.0.1:" + std::to_string(port);
      // An ASSERT inside the lambda returns only from the lambda, so after a failed search Search
      // returns what it collected.
      ASSERT_EQ(p.FindSessions(), 0);
      for (int i = 0; i < p.Sessions().Count(); ++i) names.push_back(p.Sessions().Strings(i));
    });
    return names;
  }
  void Join(uint16_t port) {
    Do([&](TDXPlay& p) {
      p.TCPIPSetting().HostName = "127.0.0.1:" + std::to_string(port);
      p.Open(false, kSession, name_);
    });
  }
  // A set makes lists from different machines compare equal whatever order each machine keeps its
  // players in.
  std::set<std::pair<uint32_t, std::string>> PlayerList() {
    std::set<std::pair<uint32_t, std::string>> list;
    Do([&](TDXPlay& p) {
      for (int i = 0; i < p.Players().Count(); ++i)
        list.emplace(p.Players()[i]->ID, p.Players()[i]->Name);
    });
    return list;
  }
  bool IsHost() {
    bool host = false;
    Do([&](TDXPlay& p) { host = p.IsHost(); });
    return host;
  }
  uint32_t Id() {
    uint32_t id = 0;
    // The id is 0 while there is no local session player.
    Do([&](TDXPlay& p) { id = p.LocalSessionPlayer() ? p.LocalSessionPlayer()->ID : 0; });
    return id;
  }

  // Event log: "add NAME", "delete NAME".
  bool WaitForEvent(const std::string& event, milliseconds limit) {
    return WaitUntil([&] {
      // events_ is read with mutex_ held by WaitUntil.
      for (auto& e : events_)
        if (e == event) return true;
      return false;
    }, limit);
  }
  bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs under mutex_. Record notifies changed_ after each change, and on time-out
    // wait_for returns the predicate's last result.
    return changed_.wait_for(lock, limit, done);
  }
  bool WaitForTexts(size_t count, milliseconds limit) {
    return WaitUntil([&] { return texts_.size() >= count; }, limit);
  }
  // Sequence numbers received from each sender name, in arrival order.
  std::map<std::string, std::vector<uint32_t>> Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  size_t ReceivedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_count_;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  std::mutex& mutex() { return mutex_; }
  std::condition_variable& changed() { return changed_; }
  // This reads the count without locking, for use inside WaitUntil predicates that already hold
  // mutex_; ReceivedCount would lock the non-recursive mutex a second time.
  size_t received_count_unlocked() const { return received_count_; }

 private:
  // f runs under the lock, and waiters are woken after the lock is released.
  void Record(const std::function<void()>& f) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      f();
    }
    changed_.notify_all();
  }

  void Loop() {
    // The session layer is created, serviced and destroyed on this thread, and its callbacks run
    // here too.
    auto play = std::make_unique<TDXPlay>(nullptr, &queue_);
    play->SetProvider(kTcpIpProviderName);
    play->SetGUID(kAppGuid);
    play->TCPIPSetting().Enabled = true;
    play->TCPIPSetting().Port = port_;
    play->OnAddPlayer = [this](TCustomDXPlay*, TDXPlayPlayer* p) {
      Record([&] { events_.push_back("add " + p->Name); });
    };
    play->OnDeletePlayer = [this](TCustomDXPlay*, TDXPlayPlayer* p) {
      Record([&] { events_.push_back("delete " + p->Name); });
    };
    play->OnMessage = [this](TCustomDXPlay*, TDXPlayPlayer* from, const void* data, int32_t size) {
      Record([&] {
        // An 8-byte message ending in "SEQ!" carries a sequence number in its first 4 bytes. Any
        // other message is kept as "sender: text".
        if (size == 8 && std::memcmp(static_cast<const char*>(data) + 4, "SEQ!", 4) == 0) {
          uint32_t seq;
          std::memcpy(&seq, data, 4);
          received_[from->Name].push_back(seq);
          ++received_count_;
        } else {
          texts_.push_back(from->Name + ": " +
                           std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
        }
      });
    };
    {
      // Setting play_ under mutex_ is what the constructor's wait predicate checks.
      std::lock_guard<std::mutex> lock(mutex_);
      play_ = play.get();
    }
    ready_cv_.notify_all();
    while (!stop_) {
      // The loop waits up to 20 for new work, then runs whatever has queued.
      queue_.WaitForWork(20);
      queue_.RunPending();
    }
    play.reset();  // closes on this machine's main thread
  }

  std::string name_;
  uint16_t port_;
  kv::MainThreadQueue queue_;
  std::thread thread_;
  // stop_ is written by Stop on another thread and read by Loop.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  std::condition_variable changed_;
  TDXPlay* play_ = nullptr;
  std::vector<std::string> events_;
  std::vector<std::string> texts_;
  std::map<std::string, std::vector<uint32_t>> received_;
  size_t received_count_ = 0;
};

// Sends numbers 0 to count-1 as guaranteed messages to id 0. Each of the other machines in the
// session receives them.
void SendSequence(TDXPlay& p, uint32_t count) {
  for (uint32_t seq = 0; seq < count; ++seq) {
    char msg[8];
    std::memcpy(msg, &seq, 4);
    std::memcpy(msg + 4, "SEQ!", 4);
    p.SendMessage(0, msg, true, 8);
  }
}

class EnetSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("KELVANDOR_PORT");
    base_ = BasePort();
  }
  uint16_t base_ = 0;
};

TEST_F(EnetSessionTest, SearchJoinAndOrderedGuaranteedDeliveryBetweenThree) {
  // Three machines on three consecutive ports.
  Machine a("Alice", base_), b("Bob", base_ + 1), c("Carol", base_ + 2);
  a.Host();
  EXPECT_TRUE(a.IsHost());
  // A search at Alice's port lists exactly the one session.
  EXPECT_EQ(b.Search(base_), (std::vector<std::string>{kSession}));
  b.Join(base_);
  EXPECT_FALSE(b.IsHost());
  c.Join(base_);
  // Both existing members must see Carol before the lists are compared.
  ASSERT_TRUE(a.WaitForEvent("add Carol", seconds(5)));
  ASSERT_TRUE(b.WaitForEvent("add Carol", seconds(5)));
  const auto list = a.PlayerList();
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(b.PlayerList(), list);
  EXPECT_EQ(c.PlayerList(), list);
  for (auto& [id, name] : list) EXPECT_NE(id, 0u) << name;

  // A searcher with another application id finds nothing there.
  Machine other("Other", base_ + 3);
  // The application id is changed before the search, so the search ignores Alice's session.
  other.Do([](TDXPlay& p) { p.SetGUID("{00000000-0000-0000-0000-000000000001}"); });
  EXPECT_TRUE(other.Search(base_).empty());

  constexpr uint32_t kCount = 1000;
  // Every machine sends 1000 sequence messages at the same time.
  for (Machine* m : {&a, &b, &c}) m->Post([](TDXPlay& p) { SendSequence(p, kCount); });
  for (Machine* m : {&a, &b, &c})
    ASSERT_TRUE(m->WaitUntil([&] { return m->received_count_unlocked() >= 2 * kCount; },
                             seconds(30)))
        << m->ReceivedCount();
  std::vector<uint32_t> expected(kCount);
  for (uint32_t i = 0; i < kCount; ++i) expected[i] = i;
  for (Machine* m : {&a, &b, &c}) {
    auto got = m->Received();
    // Exactly two senders shows no machine received its own messages, and equal lists show each
    // sender's order was kept.
    EXPECT_EQ(got.size(), 2u);
    for (auto& [from, seqs] : got) EXPECT_EQ(seqs, expected) << "from " << from;
  }
}

TEST_F(EnetSessionTest, HostLeavesAndTheOldestSurvivorTakesOver) {
  // Alice is held by a pointer so the test can destroy her partway through.
  auto a = std::make_unique<Machine>("Alice", base_);
  Machine b("Bob", base_ + 1), c("Carol", base_ + 2);
  a->Host();
  b.Join(base_);
  c.Join(base_);
  ASSERT_TRUE(b.WaitForEvent("add Carol", seconds(5)));
  // Bob's id is read while the session is whole, because later messages are addressed to it.
  const uint32_t bob = b.Id();
  a.reset();  // the host closes its session and goes

  ASSERT_TRUE(b.WaitForEvent("delete Alice", seconds(5)));
  ASSERT_TRUE(c.WaitForEvent("delete Alice", seconds(5)));
  auto until = Clock::now() + seconds(10);
  while (!b.IsHost() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
  ASSERT_TRUE(b.IsHost());
  EXPECT_FALSE(c.IsHost());

  // The session goes on: messages still flow, and newcomers find it at Bob's.
  c.Do([&](TDXPlay& p) { p.SendMessage(bob, "after", true, 5); });
  ASSERT_TRUE(b.WaitForTexts(1, seconds(10)));
  EXPECT_EQ(b.Texts().back(), "Carol: after");

  Machine d("Dave", base_ + 3);
  // A newcomer now finds the session at Bob's port.
  EXPECT_EQ(d.Search(base_ + 1), (std::vector<std::string>{kSession}));
  d.Join(base_ + 1);
  ASSERT_TRUE(b.WaitForEvent("add Dave", seconds(5)));
  ASSERT_TRUE(c.WaitForEvent("add Dave", seconds(5)));
  const auto list = b.PlayerList();
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(c.PlayerList(), list);
  EXPECT_EQ(d.PlayerList(), list);
}

TEST_F(EnetSessionTest, FullSessionAndMissingHostCannotBeOpened) {
  Machine a("Alice", base_), b("Bob", base_ + 1), c("Carol", base_ + 2);
  // A limit of 2 is filled by Alice and Bob.
  a.Do([](TDXPlay& p) { p.MaxPlayers = 2; });
  a.Host();
  b.Join(base_);
  // Carol still finds the full session; it is opening it that fails.
  EXPECT_EQ(c.Search(base_), (std::vector<std::string>{kSession}));
  std::string error;
  c.Do([&](TDXPlay& p) {
    try {
      p.Open(false, kSession, "Carol");
    } catch (const EDXPlayError& e) {
      error = e.what();
    }
  });
  EXPECT_EQ(error, std::string("Session ") + kSession + " cannot be opened");
  // Nobody at that port: the search just finds nothing.
  EXPECT_TRUE(c.Search(base_ + 4).empty());

  // Found, but gone before the join: refused the same way, within seconds.
  Machine d("Dave", base_ + 3);
  EXPECT_EQ(d.Search(base_), (std::vector<std::string>{kSession}));
  // Alice and Bob stop after Dave's search, so Dave's join finds nobody there.
  a.Stop();
  b.Stop();
  error.clear();
  d.Do([&](TDXPlay& p) {
    try {
      p.Open(false, kSession, "Dave");
    } catch (const EDXPlayError& e) {
      error = e.what();
    }
  });
  EXPECT_EQ(error, std::string("Session ") + kSession + " cannot be opened");
}

// Raw junk at a host: datagrams and packets of every message type with
// random contents. The host must go on serving a real joiner.
TEST_F(EnetSessionTest, MalformedTrafficIsDropped) {
  Machine a("Alice", base_);
  a.Host();
  EnetLibrary lib;
  ASSERT_TRUE(lib.ok());
  // A raw ENet client with one peer and two channels, outside any session layer.
  ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
  ASSERT_NE(client, nullptr);
  ENetAddress to;
  enet_address_set_host(&to, "127.0.0.1");
  to.port = base_;
  std::mt19937 rng(1234);
  // Plain datagrams, some looking like a search.
  for (int i = 0; i < 200; ++i) {
    // The 200 datagrams have random lengths from 1 to 1400 bytes. Every third one starts with the
    // bytes KVSQ, cut to fit when it is shorter than four.
    std::vector<uint8_t> junk(rng() % 1400 + 1);
    for (auto& x : junk) x = static_cast<uint8_t>(rng());
    if (i % 3 == 0) std::memcpy(junk.data(), "KVSQ", std::min<size_t>(4, junk.size()));
    ENetBuffer buf{junk.data(), junk.size()};
    enet_socket_send(client->socket, &to, &buf, 1);
  }
  ENetPeer* peer = enet_host_connect(client, &to, 2, 1);
  bool connected = false;
  // Each call handles at most one event, and received packets are destroyed so they are not
  // leaked.
  auto service = [&](int ms) {
    ENetEvent ev;
    if (enet_host_service(client, &ev, static_cast<enet_uint32>(ms)) <= 0) return;
    if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
  };
  auto until = Clock::now() + seconds(5);
  while (!connected && Clock::now() < until) service(50);
  ASSERT_TRUE(connected);
  for (int i = 0; i < 2000; ++i) {
    // There are 2000 packets of 1 to 64 bytes. The first byte cycles through 0 to 13, every fifth
    // sets its second byte to 0xFF, and they alternate between reliable and unreliable and between
    // channels 0 and 1.
    std::vector<uint8_t> junk(rng() % 64 + 1);
    for (auto& x : junk) x = static_cast<uint8_t>(rng());
    junk[0] = static_cast<uint8_t>(i % 14);
    if (junk.size() > 1 && i % 5 == 0) junk[1] = 0xFF;  // huge lengths
    ENetPacket* packet =
        enet_packet_create(junk.data(), junk.size(), i % 2 ? 0 : ENET_PACKET_FLAG_RELIABLE);
    // If enet_peer_send fails, ENet does not take the packet, so it is destroyed here.
    if (enet_peer_send(peer, static_cast<uint8_t>(i % 2), packet) < 0)
      enet_packet_destroy(packet);  // the host has hung up on us
    // Servicing every 100 packets keeps the connection flushed and handled.
    if (i % 100 == 0) service(1);
  }
  for (int i = 0; i < 20; ++i) service(10);
  // After up to 200 ms of draining, the peer is reset without a disconnect handshake.
  enet_peer_reset(peer);
  enet_host_destroy(client);

  // A real joiner must still be added and able to talk to the host.
  Machine b("Bob", base_ + 1);
  b.Join(base_);
  ASSERT_TRUE(a.WaitForEvent("add Bob", seconds(5)));
  auto list = a.PlayerList();
  EXPECT_EQ(list.size(), 2u);
  b.Do([](TDXPlay& p) { p.SendMessage(0, "still here", true, 10); });
  ASSERT_TRUE(a.WaitForTexts(1, seconds(5)));
  EXPECT_EQ(a.Texts(), (std::vector<std::string>{"Bob: still here"}));
}

// A kvnet process on the other end of a pipe.
class Kvnet {
 public:
  Kvnet(const std::vector<std::string>& args, uint16_t port) {
    // The child reads stdin from in[0] and writes stdout to out[1]. The parent's ends are closed
    // in the child so that end-of-file reaches each side.
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "KELVANDOR_PORT=", 15) != 0) env_store.push_back(*e);
    env_store.push_back("KELVANDOR_PORT=" + std::to_string(port));
    std::vector<char*> envp;
    for (auto& s : env_store) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_store = {KVNET_PATH};
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_store) argv.push_back(s.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, KVNET_PATH, &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    // The parent closes the child's ends. Otherwise reading stdout would not see end-of-file after
    // the child exits.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Kvnet() {
    // The child is killed only if Kill has not already done so, since Kill sets pid_ to -1.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) close(stdin_);
    close(stdout_);
  }
  void Write(const std::string& line) {
    std::string s = line + "\n";
    // A short write fails the test.
    ASSERT_EQ(write(stdin_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // Waits for an output line starting with `prefix`; returns it or "".
  std::string WaitLine(const std::string& prefix, milliseconds limit) {
    // Every line read is kept in lines_. An empty prefix matches the first line.
    auto until = Clock::now() + limit;
    for (;;) {
      size_t nl;
      while ((nl = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        lines_.push_back(line);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      // The remaining time is worked out again on each pass. For example, after 4200 ms of a 5000
      // ms limit, poll waits at most 800 ms.
      auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0) return "";
      pollfd p{stdout_, POLLIN, 0};
      // A poll time-out loops back, and the next pass returns "" once no time is left.
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      ssize_t n = read(stdout_, chunk, sizeof chunk);
      // End-of-file or a read error means the child has gone.
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
};

TEST_F(EnetSessionTest, KvnetJoinsTalksAndIsReportedGoneWhenKilled) {
  Machine a("Alice", base_);
  a.Host();
  const std::string at = "127.0.0.1:" + std::to_string(base_);
  {
    // The search runs on its own port, prints the session names it found, and is killed when this
    // scope ends.
    Kvnet search({"search", at}, base_ + 3);
    EXPECT_EQ(search.WaitLine("", seconds(5)), kSession);
  }
  Kvnet zed({"join", at, kSession, "--player", "Zed"}, base_ + 1);
  // The join prints a line starting with "join " once it is in the session.
  EXPECT_NE(zed.WaitLine("join ", seconds(5)), "");
  ASSERT_TRUE(a.WaitForEvent("add Zed", seconds(5)));

  a.Do([](TDXPlay& p) { p.SendMessage(0, "hello zed", true, 9); });
  std::string line = zed.WaitLine("msg ", seconds(5));
  // A received message comes out as a "msg " line containing the sender and text.
  EXPECT_NE(line.find(" Alice: hello zed"), std::string::npos) << line;
  // A line written to the process's stdin is sent to the session as a text message.
  zed.Write("hello alice");
  ASSERT_TRUE(a.WaitForTexts(1, seconds(5)));
  EXPECT_EQ(a.Texts(), (std::vector<std::string>{"Zed: hello alice"}));

  // The delay is timed from the kill to Alice's "delete Zed" event.
  const auto killed = Clock::now();
  zed.Kill();
  ASSERT_TRUE(a.WaitForEvent("delete Zed", seconds(8)));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - killed);
  // Keep-alive time-out: a vanished machine is reported within 5 s.
  EXPECT_LT(took.count(), 5500);
}

}  // namespace

namespace {

TEST_F(EnetSessionTest, KilledHostIsReplacedByTheOldestSurvivor) {
  // The host runs as a kvnet process, so it can die without closing its session.
  Kvnet hank({"host", kSession, "--player", "Hank"}, base_);
  EXPECT_EQ(hank.WaitLine("host", seconds(5)), "host");
  Machine b("Bob", base_ + 1), c("Carol", base_ + 2);
  b.Join(base_);
  c.Join(base_);
  ASSERT_TRUE(b.WaitForEvent("add Carol", seconds(5)));
  // Bob joined first, so he is the oldest survivor. His id is kept for Carol's message.
  const uint32_t bob = b.Id();

  const auto killed = Clock::now();
  hank.Kill();
  ASSERT_TRUE(b.WaitForEvent("delete Hank", seconds(8)));
  ASSERT_TRUE(c.WaitForEvent("delete Hank", seconds(8)));
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - killed).count(), 5500);
  auto until = Clock::now() + seconds(10);
  while (!b.IsHost() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
  EXPECT_TRUE(b.IsHost());
  EXPECT_FALSE(c.IsHost());
  // Carol's message to Bob and the equal player lists show that the session goes on under Bob.
  c.Do([&](TDXPlay& p) { p.SendMessage(bob, "still on", true, 8); });
  ASSERT_TRUE(b.WaitForTexts(1, seconds(10)));
  EXPECT_EQ(b.Texts().back(), "Carol: still on");
  EXPECT_EQ(b.PlayerList(), c.PlayerList());
}

}  // namespace
