// A long run of a four-player session on loopback: every player sends an
// unguaranteed 40-byte message to all 25 times a second, and a guaranteed
// chat line every second. Prints sent, received and lost counts; fails when a
// guaranteed message is lost, or any message arrives damaged, twice or out of
// order.
//
//   net_soak [SECONDS]   (default: $SOAK_SECONDS, else 300)
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "bench/net/machine.h"

namespace {

using namespace kv::net;
using kv::net::bench::Machine;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// kPlayers also sizes the Stats arrays, and the last_state and last_chat initialisers list exactly
// four -1 values, so changing the count means changing those lists too.
constexpr int kPlayers = 4;
constexpr int kStateBytes = 40;
// Uses the same comma-separated form that StartGame in match/game.cc builds when hosting (level,
// "PP", frag limit).
constexpr const char* kSession = "Soak,PP,10";

// Message: kind byte ('S' state, 'C' chat), sender index, seq (u32), then a
// pattern derived from seq so that damage shows.
void Fill(uint8_t* m, size_t size, char kind, int sender, uint32_t seq) {
  m[0] = static_cast<uint8_t>(kind);
  m[1] = static_cast<uint8_t>(sender);
  // The sequence number is copied in host byte order; sender and receivers run on the same
  // machine, so no conversion is needed.
  std::memcpy(m + 2, &seq, 4);
  // Each byte after the header is the low eight bits of seq * 31 + i: for seq 2, byte 6 is 68 and
  // byte 7 is 69, so a changed or shifted byte breaks the compare in OnMessage.
  for (size_t i = 6; i < size; ++i) m[i] = static_cast<uint8_t>(seq * 31 + i);
}

// There is one Stats per receiving player, and each array is indexed by the sender byte of the
// message.
struct Stats {
  // Guarded by the owning machine's thread (handlers run there); read after
  // a Do() on that machine.
  std::array<uint64_t, kPlayers> state_received{};
  std::array<uint64_t, kPlayers> chat_received{};
  // Starting at -1 makes a first seq of 0 count as new for state and as in order for chat (-1 + 1
  // = 0); int64_t lets -1 and any u32 seq compare without wrapping.
  std::array<int64_t, kPlayers> last_state{-1, -1, -1, -1};
  std::array<int64_t, kPlayers> last_chat{-1, -1, -1, -1};
  uint64_t damaged = 0, duplicated = 0, chat_out_of_order = 0;
};

struct Player {
  std::unique_ptr<Machine> machine;
  Stats stats;
  // These hold the next seq to send, so after the run they equal the number each player sent,
  // which is what the totals use.
  uint32_t state_seq = 0, chat_seq = 0;
};

void OnMessage(Stats& s, const void* data, int32_t size) {
  const auto* m = static_cast<const uint8_t*>(data);
  // Fewer than 6 bytes cannot hold the header, and a sender byte of kPlayers or more would index
  // past the Stats arrays.
  if (size < 6 || m[1] >= kPlayers) {
    ++s.damaged;
    return;
  }
  const int sender = m[1];
  uint32_t seq;
  std::memcpy(&seq, m + 2, 4);
  // The expected copy is built from the received kind, so a damaged kind byte still passes the
  // compare and is caught by the kind check below.
  std::vector<uint8_t> expect(static_cast<size_t>(size));
  Fill(expect.data(), expect.size(), static_cast<char>(m[0]), sender, seq);
  if (std::memcmp(expect.data(), m, static_cast<size_t>(size)) != 0) {
    ++s.damaged;
    return;
  }
  if (m[0] == 'S' && size == kStateBytes) {
    // Unguaranteed messages may be lost, so a gap is fine. A seq not above the last one seen
    // counts as duplicated; after 7, receiving 5 counts once and resets the mark to 5.
    if (static_cast<int64_t>(seq) <= s.last_state[sender]) ++s.duplicated;
    s.last_state[sender] = seq;
    ++s.state_received[sender];
  } else if (m[0] == 'C') {
    // A guaranteed chat must be exactly one above the last. Any gap or repeat counts once, and
    // tracking then resumes from the seq just seen.
    if (static_cast<int64_t>(seq) != s.last_chat[sender] + 1) ++s.chat_out_of_order;
    s.last_chat[sender] = seq;
    ++s.chat_received[sender];
  } else {
    ++s.damaged;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 300;
  // The argument overrides the environment; atoi yields 0 for text that is not a number, which the
  // next check raises to 1.
  if (const char* env = std::getenv("SOAK_SECONDS")) seconds = std::atoi(env);
  if (argc > 1) seconds = std::atoi(argv[1]);
  if (seconds <= 0) seconds = 1;
  ::unsetenv("KELVANDOR_PORT");
  // This gives each run its own block of five ports from 30000 to 39995, of which base..base+3 are
  // used; for pid 12345, 345 * 5 = 1725 and the base is 31725.
  const uint16_t base = static_cast<uint16_t>(30000 + (getpid() % 2000) * 5);

  // The vector is sized once and never grows, so the Stats pointers captured by the handlers below
  // stay valid for the whole run.
  std::vector<Player> players(kPlayers);
  for (int i = 0; i < kPlayers; ++i) {
    Stats* stats = &players[static_cast<size_t>(i)].stats;
    players[static_cast<size_t>(i)].machine =
        std::make_unique<Machine>(static_cast<uint16_t>(base + i), [stats](TDXPlay& p) {
          p.OnMessage = [stats](TCustomDXPlay*, TDXPlayPlayer*, const void* data, int32_t size) {
            OnMessage(*stats, data, size);
          };
        });
  }
  try {
    // Player 0 hosts the session; the others join it through the host's port on loopback. An
    // exception out of any Open ends the run with status 1.
    players[0].machine->Do([](TDXPlay& p) { p.Open(true, kSession, "P0"); });
    for (int i = 1; i < kPlayers; ++i)
      players[static_cast<size_t>(i)].machine->Do([&, i](TDXPlay& p) {
        p.TCPIPSetting().HostName = "127.0.0.1:" + std::to_string(base);
        p.Open(false, kSession, "P" + std::to_string(i));
      });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // Everybody has to know everybody before counting starts.
  auto until = Clock::now() + std::chrono::seconds(10);
  // Polls every 20 ms for up to 10 s until every player's list holds all four players.
  for (;;) {
    int complete = 0;
    for (auto& pl : players)
      pl.machine->Do([&](TDXPlay& p) { complete += p.Players().Count() == kPlayers; });
    if (complete == kPlayers) break;
    if (Clock::now() > until) {
      std::fprintf(stderr, "players did not all meet\n");
      return 1;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  std::printf("soak: %d players, %d s, unguaranteed %d bytes at 25/s each, chat 1/s each\n",
              kPlayers, seconds, kStateBytes);
  std::fflush(stdout);

  const auto start = Clock::now();
  auto next_tick = start;
  int tick = 0;
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    for (int i = 0; i < kPlayers; ++i) {
      Player& pl = players[static_cast<size_t>(i)];
      // The sequence numbers are captured by value, because the posted lambda runs later on the
      // machine's thread while the counters belong to this thread.
      const uint32_t seq = pl.state_seq++;
      // Chat goes out on ticks 0, 25, 50 and so on; a 300 s run has 7500 ticks and so sends 300
      // chats per player.
      const bool chat = tick % 25 == 0;
      const uint32_t chat_seq = chat ? pl.chat_seq++ : 0;
      pl.machine->Post([i, seq, chat, chat_seq](TDXPlay& p) {
        uint8_t m[kStateBytes];
        Fill(m, sizeof m, 'S', i, seq);
        p.SendMessage(0, m, false, sizeof m);
        if (chat) {
          uint8_t c[24];
          Fill(c, sizeof c, 'C', i, chat_seq);
          p.SendMessage(0, c, true, sizeof c);
        }
      });
    }
    ++tick;
    // 25 * 30 = 750 ticks, so a progress line is printed every 30 s.
    if (tick % (25 * 30) == 0) {
      std::printf("  %d s\n", tick / 25);
      std::fflush(stdout);
    }
    // Advancing from the previous deadline rather than from now keeps the rate at 25/s without
    // drift; when a tick runs late, sleep_until returns at once and the loop catches up.
    next_tick += milliseconds(40);
    std::this_thread::sleep_until(next_tick);
  }
  std::this_thread::sleep_for(milliseconds(1500));  // let the last ones land

  uint64_t sent_state = 0, sent_chat = 0, got_state = 0, got_chat = 0;
  uint64_t damaged = 0, duplicated = 0, disorder = 0;
  for (auto& pl : players) {
    // Each message reaches the other three players, so the expected receptions are sent ×
    // (kPlayers − 1); 7500 state messages from one player give 22500.
    sent_state += pl.state_seq * (kPlayers - 1);
    sent_chat += pl.chat_seq * (kPlayers - 1);
    // The Stats are read inside Do, on the machine that owns them, as the Stats comment requires.
    pl.machine->Do([&](TDXPlay&) {
      for (int s = 0; s < kPlayers; ++s) {
        got_state += pl.stats.state_received[static_cast<size_t>(s)];
        got_chat += pl.stats.chat_received[static_cast<size_t>(s)];
      }
      damaged += pl.stats.damaged;
      duplicated += pl.stats.duplicated;
      disorder += pl.stats.chat_out_of_order;
    });
  }
  std::printf("unguaranteed: sent %llu, received %llu, lost %llu (%.3f%%)\n",
              static_cast<unsigned long long>(sent_state),
              static_cast<unsigned long long>(got_state),
              static_cast<unsigned long long>(sent_state - got_state),
              sent_state ? 100.0 * static_cast<double>(sent_state - got_state) /
                               static_cast<double>(sent_state)
                         : 0.0);
  std::printf("guaranteed:   sent %llu, received %llu, lost %llu\n",
              static_cast<unsigned long long>(sent_chat),
              static_cast<unsigned long long>(got_chat),
              static_cast<unsigned long long>(sent_chat - got_chat));
  std::printf("damaged %llu, duplicated %llu, chat out of order %llu\n",
              static_cast<unsigned long long>(damaged),
              static_cast<unsigned long long>(duplicated),
              static_cast<unsigned long long>(disorder));
  // Lost unguaranteed messages are only reported; the run fails on lost chat, damage, duplicates
  // or chat out of order.
  const bool ok = got_chat == sent_chat && damaged == 0 && duplicated == 0 && disorder == 0;
  std::printf("soak %s\n", ok ? "passed" : "FAILED");
  // Destroys the machines before returning, while the stats they point into still exist.
  players.clear();
  return ok ? 0 : 1;
}
