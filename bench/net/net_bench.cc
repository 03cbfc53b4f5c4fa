// Round trip of a guaranteed 12-byte message through the session layer on
// loopback, against a bare ENet round trip measured in the same run; then the
// highest rate at which one player receives guaranteed messages without
// falling behind (and a check that none is lost).
#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/net/machine.h"

namespace {

using namespace kv::net;
using kv::net::bench::Machine;
using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

// Round trips timed in each of the bare and the layered measurements.
constexpr int kRoundTrips = 2000;
// Session text passed to Open by both machines of every pair.
constexpr const char* kSession = "Bench,PP,10";

// Takes a copy to sort; for an even count it picks the upper middle value (the third of four) and
// gives 0 when empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Bare ENet: a client and an echoing server, each serviced by its own thread.
std::vector<double> BareEnetRoundTrips(uint16_t port) {
  EnetLibrary lib;
  ENetAddress address{ENET_HOST_ANY, port};
  // Server takes up to 4 peers and the client 1, each with 2 channels; bandwidth 0 lets ENet
  // assume unlimited.
  ENetHost* server = enet_host_create(&address, 4, 2, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
  std::vector<double> samples;
  // A host that cannot be created yields no samples, which main reports as not measured.
  if (!server || !client) return samples;
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    ENetEvent ev;
    while (!stop) {
      // The 5 ms timeout lets the echo thread notice stop shortly after it is set.
      if (enet_host_service(server, &ev, 5) <= 0) continue;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        // The reply is a new reliable packet holding a copy of the received bytes; flushing sends
        // it now rather than at the next service call.
        enet_peer_send(ev.peer, 0,
                       enet_packet_create(ev.packet->data, ev.packet->dataLength,
                                          ENET_PACKET_FLAG_RELIABLE));
        enet_packet_destroy(ev.packet);
        enet_host_flush(server);
      }
    }
  });
  ENetAddress to;
  enet_address_set_host(&to, "127.0.0.1");
  to.port = port;
  ENetPeer* peer = enet_host_connect(client, &to, 2, 0);
  ENetEvent ev;
  bool connected = false;
  auto until = Clock::now() + milliseconds(3000);
  // Waits up to 3 s for the connect event; other events are passed over.
  while (!connected && Clock::now() < until)
    connected = enet_host_service(client, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT;
  uint8_t msg[12] = {};
  // Each sample covers send, flush and polling until the reply arrives; a reply missing for 1 s
  // ends the series with the samples gathered so far.
  for (int i = 0; connected && i < kRoundTrips; ++i) {
    auto start = Clock::now();
    enet_peer_send(peer, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(client);
    bool back = false;
    while (!back && Clock::now() - start < milliseconds(1000)) {
      if (enet_host_service(client, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_packet_destroy(ev.packet);
        back = true;
      }
    }
    if (!back) break;
    samples.push_back(duration<double, std::micro>(Clock::now() - start).count());
  }
  stop = true;
  echo.join();
  enet_host_destroy(client);
  enet_host_destroy(server);
  return samples;
}

struct Pair {
  // a listens on port and b on port + 1; a opens as host first, then b joins by pointing HostName
  // at a's port.
  Pair(uint16_t port, std::function<void(TDXPlay&)> setup_a, std::function<void(TDXPlay&)> setup_b)
      : a(port, std::move(setup_a)), b(static_cast<uint16_t>(port + 1), std::move(setup_b)) {
    a.Do([](TDXPlay& p) { p.Open(true, kSession, "A"); });
    b.Do([port](TDXPlay& p) {
      p.TCPIPSetting().HostName = "127.0.0.1:" + std::to_string(port);
      p.Open(false, kSession, "B");
    });
  }
  Machine a, b;
};

// Through the layer: A sends, B's handler echoes, A's handler times it and
// sends the next one.
std::vector<double> LayerRoundTrips(uint16_t port) {
  // samples and sent are touched only on A's thread; the main thread reads samples after done is
  // set under the mutex.
  std::vector<double> samples;
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  Clock::time_point sent;
  auto setup_a = [&](TDXPlay& p) {
    p.OnMessage = [&](TCustomDXPlay* self, TDXPlayPlayer* from, const void* data, int32_t size) {
      samples.push_back(duration<double, std::micro>(Clock::now() - sent).count());
      // After kRoundTrips samples A signals and stops replying, which ends the ping-pong.
      if (static_cast<int>(samples.size()) >= kRoundTrips) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        done_cv.notify_all();
        return;
      }
      // sent is reset just before the reply goes out, so each sample spans one full send, echo and
      // receive.
      sent = Clock::now();
      self->SendMessage(from->ID, data, true, size);
    };
  };
  auto setup_b = [](TDXPlay& p) {
    p.OnMessage = [](TCustomDXPlay* self, TDXPlayPlayer* from, const void* data, int32_t size) {
      self->SendMessage(from->ID, data, true, size);
    };
  };
  Pair pair(port, setup_a, setup_b);
  uint32_t b_id = 0;
  // B's player ID is read on B's own thread through Do.
  pair.b.Do([&](TDXPlay& p) { b_id = p.LocalSessionPlayer()->ID; });
  std::this_thread::sleep_for(milliseconds(200));  // let the arrival news settle
  // Only the first message comes from the main thread; the handlers on A and B keep the exchange
  // going on their own.
  pair.a.Post([&](TDXPlay& p) {
    uint8_t msg[12] = {};
    sent = Clock::now();
    p.SendMessage(b_id, msg, true, sizeof msg);
  });
  std::unique_lock<std::mutex> lock(mutex);
  done_cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
  // If 20 s pass without done, the samples are dropped and main reports the round trip as not
  // measured.
  if (!done) samples.clear();
  return samples;
}

// Offers guaranteed messages at a fixed rate for one second; B counts them.
struct RateResult {
  int offered;
  int sent;
  int received_in_time;  // within the second plus 200 ms
  int received_total;    // after draining up to two more seconds
  bool in_order;
};

std::vector<RateResult> ReceiveRates(uint16_t port) {
  std::atomic<int> received{0};
  std::atomic<bool> in_order{true};
  std::atomic<uint32_t> expected{0};
  // Each message carries a 4-byte sequence number first; any gap or repeat clears in_order for the
  // rest of the run, and expected then follows the last number seen.
  auto setup_b = [&](TDXPlay& p) {
    p.OnMessage = [&](TCustomDXPlay*, TDXPlayPlayer*, const void* data, int32_t size) {
      // Messages shorter than 4 bytes carry no sequence number and are ignored.
      if (size < 4) return;
      uint32_t seq;
      std::memcpy(&seq, data, 4);
      if (seq != expected.load()) in_order = false;
      expected = seq + 1;
      ++received;
    };
  };
  Pair pair(port, nullptr, setup_b);
  uint32_t b_id = 0;
  pair.b.Do([&](TDXPlay& p) { b_id = p.LocalSessionPlayer()->ID; });
  std::vector<RateResult> results;
  uint32_t seq = 0;
  // Rates rise in turn and each gets one second of sending.
  for (int rate : {1000, 5000, 20000, 50000, 100000, 200000, 400000}) {
    const int start_count = received;
    const uint32_t first = seq;
    const auto start = Clock::now();
    int sent = 0;
    // Sends in 1 ms slices on A's main thread.
    while (Clock::now() - start < std::chrono::seconds(1)) {
      const double elapsed = duration<double>(Clock::now() - start).count();
      // Messages behind schedule: at 5,000/s after 0.0104 s, 52 are due; with 50 sent, 2 go now,
      // in one batch on A's thread.
      const int due = static_cast<int>(elapsed * rate) - sent;
      if (due > 0) {
        pair.a.Do([&](TDXPlay& p) {
          for (int i = 0; i < due; ++i, ++seq) {
            uint8_t msg[12] = {};
            std::memcpy(msg, &seq, 4);
            p.SendMessage(b_id, msg, true, sizeof msg);
          }
        });
        sent += due;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    // After 200 ms of grace the count so far is the in-time figure.
    std::this_thread::sleep_for(milliseconds(200));
    const int in_time = received - start_count;
    // Waits up to two more seconds for the remaining messages to be counted.
    auto drain_until = Clock::now() + std::chrono::seconds(2);
    while (received - start_count < sent && Clock::now() < drain_until)
      std::this_thread::sleep_for(milliseconds(10));
    results.push_back({rate, sent, in_time, received - start_count,
                       in_order && expected == first + static_cast<uint32_t>(sent)});
    // Stops at the first rate where some messages never arrived within the drain time.
    if (received - start_count < sent) break;  // it fell behind for good: stop here
  }
  return results;
}

}  // namespace

int main() {
  // Ports depend on the process ID (50,000 to 61,996 in steps of 4); a run uses base for bare
  // ENet, base + 1 and + 2 for the round-trip pair and base + 3 and + 4 for the rate pair.
  const uint16_t base = static_cast<uint16_t>(50000 + (getpid() % 3000) * 4);
  ::unsetenv("KELVANDOR_PORT");
  std::vector<double> bare = BareEnetRoundTrips(base);
  std::vector<double> layer = LayerRoundTrips(static_cast<uint16_t>(base + 1));
  if (bare.empty() || layer.empty()) {
    std::printf("round trip: could not be measured (bare %zu, layer %zu samples)\n", bare.size(),
                layer.size());
    return 1;
  }
  // Medians of the bare and layered samples; their ratio is the figure to read.
  const double mb = Median(bare), ml = Median(layer);
  std::printf("round trip, guaranteed 12 bytes, median of %d: bare ENet %.1f us, layer %.1f us, "
              "ratio %.2f (goal <= 1.5)\n",
              kRoundTrips, mb, ml, ml / mb);

  // Rates are only measured once both round trips have been measured.
  std::vector<RateResult> rates = ReceiveRates(static_cast<uint16_t>(base + 3));
  int best = 0;
  bool lost = false;
  for (const RateResult& r : rates) {
    std::printf("offered %6d/s: sent %6d in 1 s, received in time %6d, in all %6d, %s\n",
                r.offered, r.sent, r.received_in_time, r.received_total,
                r.in_order ? "complete and in order" : "LOSS OR DISORDER");
    if (!r.in_order || r.received_total < r.sent) lost = lost || !r.in_order;
    // The rate actually sent in that second counts, not the one asked for.
    if (r.received_in_time >= r.sent && r.in_order) best = std::max(best, r.sent);
  }
  std::printf("highest receive rate kept up with: %d messages/s; guaranteed messages lost: %s\n",
              best, lost ? "YES" : "none");
  // Exit status 1 when any rate reported loss or disorder.
  return lost ? 1 : 0;
}
