// Sessions over UDP with ENet.
//
// Topology: a star. The machine that creates a session hosts it: every other
// machine keeps one ENet connection to the host, which assigns player ids,
// tells everybody about arrivals and departures, and relays messages,
// stamping each with the id of the connection it came in on (a peer can never
// speak as another). Every machine's ENet socket is bound to its own port,
// and every player learns the address and re-join token of every other
// player, so the host role can move: when the host leaves or vanishes, the
// oldest remaining player (lowest id) becomes the host, reports DPSYS_HOST
// and answers searches; the others reconnect to it, proving who they are with
// their token. A player that has not come back within kRejoinGrace is
// reported gone. Session searches are single UDP datagrams answered by the
// host's ENet intercept hook on the same port; nothing is ever broadcast.
//
// Threads: one service thread owns the ENetHost. The caller's thread talks to
// it through a command queue (woken by an eventfd), and reads arrivals from
// an inbox; the arrival event is set whenever a message is queued there.
#include "net/enet_transport.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace kv::net {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sent in every kHello, in every search query and as the connect data of every ENet connection. A
// kHello with another value is refused with reason 1, and a search query with another value gets
// no answer.
constexpr uint32_t kProtocolVersion = 1;
// Reliability on arrival is taken from the channel id, not from the packet flags: OnReceive treats
// only channel 0 as guaranteed, which decides whether a relayed copy may be buffered for a
// reconnecting player.
constexpr uint8_t kChannelReliable = 0;
constexpr uint8_t kChannelUnreliable = 1;
constexpr size_t kChannels = 2;
// ENet connection slots per machine. The member cap below is separate and is checked on kHello,
// kCreate, kAdded and when a member list is read.
constexpr size_t kMaxPeers = 64;
constexpr size_t kMaxMembers = 250;
// Bounds a pending join or player creation, and any connection that has not become a member.
constexpr auto kHandshakeTimeout = milliseconds(5000);
// How long a migrating player waits for a silent candidate host before dropping it and trying the
// next one.
constexpr auto kCandidateTimeout = milliseconds(3000);
// How long a new host waits for the other players to reconnect before it reports them gone.
constexpr auto kRejoinGrace = milliseconds(6000);
constexpr auto kHeldRejoinTimeout = milliseconds(6000);
constexpr auto kCloseLinger = milliseconds(300);
// Upper bound on how long the caller's thread blocks in Call. It is longer than the handshake
// timeout, so a join or creation normally resolves before it runs out.
constexpr int kCallTimeoutMs = 10000;
// Arrivals waiting for the main thread. A main thread that stops draining
// (or a flood) must not exhaust memory: beyond this, arrivals are dropped.
constexpr size_t kMaxInboxBytes = 64u * 1024 * 1024;
// Buffered guaranteed messages for a player that is reconnecting.
constexpr size_t kMaxBufferedPackets = 4096;

// Search datagrams. A query is padded to the size of the largest answer so
// that the host never sends more than it was sent.
constexpr uint8_t kQueryMagic[4] = {'K', 'V', 'S', 'Q'};
// The answer carries the nonce of the query it answers.
constexpr uint8_t kReplyMagic[4] = {'K', 'V', 'S', 'R'};
// Worst case for a one-session answer: 4 magic + 4 nonce + 1 count + 16 + 16 + 3×4 + 2 + 1100 name
// bytes = 1155, which stays under this query size.
constexpr size_t kQuerySize = 1200;
constexpr size_t kMaxSearchName = 1100;
// A search sends at 0, 300, 600 and 900 ms and gives up at 1000 ms, so at most four queries go
// out.
constexpr int kSearchWaitMs = 1000;
constexpr int kSearchResendMs = 300;

// Messages between machines (first byte). Every packet is checked before it
// is used; a malformed one is dropped.
enum Wire : uint8_t {
  // The join sequence is kHello, then kSessionOk or kRefuse, then kCreate, then kCreated or
  // kRefuse. After a host change, kRejoin is answered by kRejoined.
  kHello = 1,      // joiner -> host: version, application, instance
  kSessionOk = 2,  // host -> joiner: flags, max players, name
  kRefuse = 3,     // host -> joiner: reason
  kCreate = 4,     // joiner -> host: player name
  kCreated = 5,    // host -> joiner: your id and token, next id, member list
  kAdded = 6,      // host -> members: one new member, next id
  kRemoved = 7,    // host -> members: id
  kDataUp = 8,     // member -> host: to, payload
  kDataDown = 9,   // host -> member: from, to, payload
  kRejoin = 10,    // member -> new host: instance, id, token
  kRejoined = 11,  // new host -> member: next id, member list
  kLeave = 12,     // member -> host: the local player leaves
};

// ---- byte codec ----------------------------------------------------------

class Writer {
 public:
  // Builds a packet in little-endian order, starting with the message type byte.
  explicit Writer(uint8_t type) { u8(type); }
  void u8(uint8_t v) { b_.push_back(v); }
  // Low byte first. Reader::u16 reads in the same order.
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void guid(const Guid& g) {
    auto bytes = g.Bytes();
    b_.insert(b_.end(), bytes.begin(), bytes.end());
  }
  // The length prefix is 16 bits. Callers bound names by kMaxNameLength or kMaxSearchName before
  // they get here.
  void str(const std::string& s) {
    u16(static_cast<uint16_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
  }
  void raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    b_.insert(b_.end(), p, p + size);
  }
  // Mutable, so callers can pad the buffer (search query) or hand it to MakePacket.
  std::vector<uint8_t>& bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// A reader whose failure sticks: after the first short or over-long read, ok() stays false, every
// later read yields zero or empty, and left() is 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : d_(data), n_(size) {}
  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? n_ - p_ : 0; }
  const uint8_t* here() const { return d_ + p_; }
  uint8_t u8() { return Need(1) ? d_[p_++] : 0; }
  uint16_t u16() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(d_[p_] | d_[p_ + 1] << 8);
    p_ += 2;
    return v;
  }
  uint32_t u32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    // Bytes are assembled from the highest address down. Example: 01 02 03 04 gives 0x04030201,
    // the inverse of Writer::u32.
    for (int i = 3; i >= 0; --i) v = v << 8 | d_[p_ + static_cast<size_t>(i)];
    p_ += 4;
    return v;
  }
  // Low word first, matching Writer::u64. Two failed reads give 0.
  uint64_t u64() {
    uint64_t lo = u32();
    uint64_t hi = u32();
    return lo | hi << 32;
  }
  Guid guid() {
    // A short read yields a null Guid and marks the reader failed.
    if (!Need(16)) return Guid{};
    Guid g = Guid::FromBytes(d_ + p_);
    p_ += 16;
    return g;
  }
  // A length-prefixed text of at most `limit` bytes.
  std::string str(size_t limit) {
    // The limit is checked before the bytes are, so a length above the limit fails even when that
    // many bytes are present.
    uint16_t len = u16();
    if (len > limit || !Need(len)) {
      ok_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(d_ + p_), len);
    p_ += len;
    return s;
  }

 private:
  bool Need(size_t k) {
    // p_ only moves after a successful check, so n_ - p_ cannot wrap below zero.
    if (!ok_ || n_ - p_ < k) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const uint8_t* d_;
  size_t n_;
  size_t p_ = 0;
  bool ok_ = true;
};

// ---- ENet library count --------------------------------------------------

std::mutex g_enet_mutex;
// Counts live EnetLibrary objects under g_enet_mutex. The library is initialized by the first one
// and released by the last.
int g_enet_count = 0;
bool g_enet_ok = false;

// Two 32-bit draws from a per-thread random device are joined into 64 bits. Used for member tokens
// and, cut to 32 bits, for the search nonce.
uint64_t RandomToken() {
  static thread_local std::random_device device;
  return uint64_t(device()) << 32 | device();
}

// The environment variable wins only if strtol consumes the whole text and the value is 1..65535.
// Example: "7000" gives 7000, while "70x" or "0" is ignored. Next comes the enabled setting's
// nonzero port, else kDefaultPort.
uint16_t OwnPort(const TransportSettings& s) {
  // KELVANDOR_PORT: the port this machine listens on, for players who need
  // another one and for tests running several machines on one host.
  if (const char* env = std::getenv("KELVANDOR_PORT")) {
    char* end = nullptr;
    long v = std::strtol(env, &end, 10);
    if (end != env && *end == 0 && v > 0 && v <= 65535) return static_cast<uint16_t>(v);
  }
  if (s.enabled && s.port != 0) return s.port;
  return kDefaultPort;
}

// Applied both to connections this machine opens and to every incoming connection in OnConnect.
void SetPeerTimeouts(ENetPeer* peer) {
  // A vanished machine is noticed within 4 s; keep-alives every half second.
  enet_peer_timeout(peer, 0, 2000, 4000);
  enet_peer_ping_interval(peer, 500);
}

// enet_peer_send, but a packet that nobody took (the peer is going away) is
// freed instead of leaked.
void PeerSend(ENetPeer* peer, uint8_t channel, ENetPacket* packet) {
  if (!packet) return;
  // A count still at zero after a failed send means no queue took the packet. A packet that Route
  // or Broadcast holds an extra reference on is left to that caller's release.
  if (enet_peer_send(peer, channel, packet) < 0 && packet->referenceCount == 0)
    enet_packet_destroy(packet);
}

// Copies the bytes into a new ENet packet. It may return null, which Send, Route and Broadcast
// check.
ENetPacket* MakePacket(std::vector<uint8_t>& bytes, bool reliable) {
  return enet_packet_create(bytes.data(), bytes.size(),
                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

// One player of the session as every machine knows it. The host list and each client's copy carry
// the same ids, addresses and tokens.
struct Member {
  uint32_t id = 0;
  std::string name;
  // Set from the connection the player came in on, or from a member list. The host's own entry is
  // never given an address here, which is why clients overwrite it with the address they connected
  // to.
  ENetAddress address{};  // where this player's machine listens
  // The proof a player shows in kRejoin. It is compared as is, so a zero token matches only a zero
  // token.
  uint64_t token = 0;
  // Host side: the connection to this player (null for the local player and
  // for players that have not reconnected after a host change).
  ENetPeer* peer = nullptr;
  // Set on every non-local member when this machine becomes host, and cleared by a matching
  // kRejoin. Members still flagged at the rejoin deadline are removed.
  bool awaiting_rejoin = false;
  // Each buffered packet holds one extra reference, released when it is sent on or when the member
  // is removed.
  std::deque<ENetPacket*> buffered;  // guaranteed messages kept while it reconnects
};

// Layout: id u32, name, host u32, port u16, token u64. ReadMember reads the same order.
void WriteMember(Writer& w, const Member& m) {
  w.u32(m.id);
  w.str(m.name);
  w.u32(m.address.host);
  w.u16(m.address.port);
  w.u64(m.token);
}

// Id 0 is rejected because it means "everyone" as a target and "the system" as a sender.
bool ReadMember(Reader& r, Member* m) {
  m->id = r.u32();
  m->name = r.str(kMaxNameLength);
  m->address.host = r.u32();
  m->address.port = r.u16();
  m->token = r.u64();
  return r.ok() && m->id != 0;
}

class EnetTransport;
// ENet's intercept hook gets no user pointer, so each service thread stores here the transport it
// serves.
thread_local EnetTransport* tl_service_owner = nullptr;

// ---- the transport -------------------------------------------------------

class EnetTransport : public Transport {
 public:
  EnetTransport() = default;
  // Stops the service thread and drops pending arrivals before members are destroyed.
  ~EnetTransport() override { Close(); }

  bool library_ok() const { return library_.ok(); }

  HResult InitializeConnection(const std::vector<AddressElement>& address,
                               std::function<TransportSettings()> live) override {
    // Only an address whose first element names the TCP/IP service provider with its 16-byte id is
    // accepted.
    if (address.empty() || address.front().type != DPAID_ServiceProvider ||
        address.front().data.size() != 16 ||
        Guid::FromBytes(address.front().data.data()) != DPSPGUID_TCPIP)
      return DPERR_INVALIDPARAMS;
    // The settings callback is kept, not its result, so each search or join reads the current host
    // name and port.
    live_ = std::move(live);
    bound_ = true;
    return DP_OK;
  }

  uint32_t GetCaps() override { return 0; }

  HResult EnumSessions(const SessionDesc& desc, uint32_t,
                       const std::function<bool(const SessionDesc*, uint32_t)>& cb) override;
  HResult Open(const SessionDesc& desc, uint32_t flags) override;
  HResult CreatePlayer(uint32_t* id, const std::string& short_name,
                       std::shared_ptr<WaitableEvent> arrival) override;
  HResult EnumPlayers(const std::function<bool(uint32_t, const std::string*)>& cb,
                      uint32_t flags) override;
  HResult Send(uint32_t from, uint32_t to, uint32_t flags, const void* data,
               uint32_t size) override;
  HResult Receive(uint32_t* from, uint32_t* to, uint32_t flags, void* buffer,
                  uint32_t* size) override;
  HResult DestroyPlayer(uint32_t id) override;
  HResult Close() override;

  int Intercept(ENetHost* host);

 private:
  using Promise = std::shared_ptr<std::promise<HResult>>;
  struct Inbound {
    uint32_t from;
    uint32_t to;
    std::vector<uint8_t> data;
  };
  // kJoining lasts from connect until kSessionOk, and kClient from then on. kHost comes from
  // creating a session or from BecomeHost. kMigrating lasts while candidate hosts are tried.
  enum class Role { kNone, kJoining, kHost, kClient, kMigrating };
  // A connection moves from kConnected to kInSession after a valid kHello, then to kMember after
  // kCreate or kRejoin. kHeldRejoin marks a rejoin that arrived before this machine knew it was
  // host.
  enum class PeerState { kConnected, kInSession, kMember, kHeldRejoin };
  struct PeerInfo {
    PeerState state = PeerState::kConnected;
    uint32_t id = 0;
    // Checked by CheckDeadlines, which drops non-member connections once it has passed.
    Clock::time_point deadline;
    std::vector<uint8_t> held;  // a rejoin request kept until we are host
  };

  // Without a callback the default settings are used.
  TransportSettings Live() const { return live_ ? live_() : TransportSettings{}; }
  bool ResolveTarget(const Guid& instance, ENetAddress* out);
  bool StartService(uint16_t port, bool must_have_port);
  void StopService();
  void Post(std::function<void()> cmd);
  HResult Call(std::function<void(Promise)> cmd);
  void ServiceLoop();

  // Service thread only.
  void Deliver(uint32_t from, uint32_t to, std::vector<uint8_t> data);
  void OnConnect(ENetPeer* peer);
  void OnDisconnect(ENetPeer* peer);
  void OnReceive(ENetPeer* peer, ENetPacket* packet, bool reliable);
  void HostHandle(ENetPeer* peer, PeerInfo& info, Reader& r, uint8_t type, ENetPacket* packet,
                  bool reliable);
  void ClientHandle(Reader& r, uint8_t type);
  void HandleRejoin(ENetPeer* peer, PeerInfo& info, const uint8_t* data, size_t size);
  void Route(uint32_t from, uint32_t to, ENetPacket* packet, bool reliable);
  void SendTo(Member& m, ENetPacket* packet, bool reliable);
  void Broadcast(std::vector<uint8_t>& bytes, uint32_t except);
  void RemoveMember(uint32_t id, bool tell_others);
  Member* FindMember(uint32_t id);
  void HostLost();
  void TryNextCandidate();
  void BecomeHost();
  void CheckDeadlines();
  void Fail(std::optional<Promise>& p, HResult code);
  void SendWelcome(ENetPeer* peer, uint8_t type, const Member* you);
  bool ReadMemberList(Reader& r);
  void FlushUpQueue();

  EnetLibrary library_;
  std::function<TransportSettings()> live_;
  bool bound_ = false;
  // Session instance bytes mapped to the host that answered the search for it. Read by
  // ResolveTarget when joining.
  std::map<std::array<uint8_t, 16>, ENetAddress> found_at_;  // caller thread

  // Shared with the service thread.
  std::mutex cmd_mutex_;
  // Work for the service thread. Post appends to it and ServiceLoop swaps it out whole.
  std::deque<std::function<void()>> commands_;
  int wake_fd_ = -1;
  std::thread service_;
  std::atomic<bool> stop_{false};

  std::mutex in_mutex_;
  std::deque<Inbound> inbox_;
  // Running total of queued payload bytes, kept under kMaxInboxBytes by Deliver and reduced by
  // Receive.
  size_t inbox_bytes_ = 0;
  std::shared_ptr<WaitableEvent> arrival_;
  // Copy of local_id_ that the caller's thread can read without a command round trip (Send,
  // DestroyPlayer, CreatePlayer).
  std::atomic<uint32_t> local_id_atomic_{0};
  // Read by Send on the caller's thread to choose the packet type before the service thread sees
  // it.
  std::atomic<bool> hosting_{false};

  // Service thread (and the caller before start / after join).
  ENetHost* host_ = nullptr;
  Role role_ = Role::kNone;
  SessionDesc session_;
  // Client paths keep this sorted by id. The host appends ids in increasing order.
  std::vector<Member> members_;  // by id; includes the local player
  uint32_t local_id_ = 0;
  uint32_t host_id_ = 0;
  // Id 0 is reserved, so numbering starts at 1.
  uint32_t next_id_ = 1;
  ENetPeer* host_peer_ = nullptr;  // client: the host (or candidate) connection
  std::map<ENetPeer*, PeerInfo> peers_;
  // Promises handed over by Call. They are resolved later by a reply, a disconnect or a deadline.
  std::optional<Promise> pending_join_, pending_create_;
  Clock::time_point pending_deadline_;
  std::string pending_name_;
  // Member ids in ascending order, tried one by one. The first one that is the local player makes
  // this machine host.
  std::vector<uint32_t> candidates_;
  Clock::time_point candidate_deadline_;
  Clock::time_point rejoin_deadline_;
  // Only guaranteed kDataUp packets queue here, at most kMaxBufferedPackets. They are sent once a
  // host is reached.
  std::deque<ENetPacket*> up_queue_;  // guaranteed sends while reconnecting
  bool closing_ = false;
  Clock::time_point close_deadline_;
};

// Returning 1 tells ENet the datagram was consumed, and 0 lets ENet parse it as its own protocol.
int InterceptHook(ENetHost* host, ENetEvent*) {
  return tl_service_owner ? tl_service_owner->Intercept(host) : 0;
}

// ---- caller-thread operations --------------------------------------------

// Where to search or join. A join goes to the host where the search found
// that session; otherwise (a search, or a session not found by this object)
// the layer's current TCP/IP setting names the host: HostName as "host" or
// "host:port" (empty: this machine), else Port, else the default port.
bool EnetTransport::ResolveTarget(const Guid& instance, ENetAddress* out) {
  // A join for a session this object found goes back to the host that answered. A null instance (a
  // search) always uses the settings.
  if (!instance.IsNull()) {
    auto it = found_at_.find(instance.Bytes());
    if (it != found_at_.end()) {
      *out = it->second;
      return true;
    }
  }
  TransportSettings s = Live();
  std::string host;
  uint16_t port = 0;
  if (!SplitHostPort(s.host_name, &host, &port)) return false;
  if (port == 0) port = s.port != 0 ? s.port : kDefaultPort;
  if (enet_address_set_host(out, host.c_str()) != 0) return false;
  out->port = port;
  return true;
}

// The search uses a separate datagram socket on any free port, not the session's ENet host, so it
// works before and outside any session.
HResult EnetTransport::EnumSessions(const SessionDesc& desc, uint32_t,
                                    const std::function<bool(const SessionDesc*, uint32_t)>& cb) {
  if (!bound_ || !library_.ok()) return DPERR_UNINITIALIZED;
  ENetAddress target;
  if (!ResolveTarget(Guid{}, &target)) return DPERR_INVALIDPARAMS;

  ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (sock == ENET_SOCKET_NULL) return DPERR_GENERIC;
  struct SocketCloser {
    ENetSocket s;
    ~SocketCloser() { enet_socket_destroy(s); }
  } closer{sock};
  if (enet_socket_bind(sock, nullptr) != 0) return DPERR_GENERIC;

  // A fresh nonce per search lets late answers to an earlier search be told apart.
  const uint32_t nonce = static_cast<uint32_t>(RandomToken());
  Writer q(kQueryMagic[0]);
  q.raw(kQueryMagic + 1, 3);
  q.u32(kProtocolVersion);
  q.u32(nonce);
  q.guid(desc.application);
  // Zero padding up to kQuerySize. The host ignores anything shorter.
  q.bytes().resize(kQuerySize, 0);

  std::vector<SessionDesc> found;
  bool answered = false;
  const auto start = Clock::now();
  auto next_send = start;
  std::vector<uint8_t> buf(2048);
  while (!answered) {
    auto now = Clock::now();
    auto elapsed = std::chrono::duration_cast<milliseconds>(now - start).count();
    // The whole search is bounded by kSearchWaitMs, whether or not answers arrive.
    if (elapsed >= kSearchWaitMs) break;
    if (now >= next_send) {
      ENetBuffer b{q.bytes().data(), q.bytes().size()};
      enet_socket_send(sock, &target, &b, 1);
      next_send = now + milliseconds(kSearchResendMs);
    }
    // Waits until the next resend, at least 1 ms, and never past the end. Example: at 250 ms with
    // the next send due at 300 ms, it waits min(750, 50) = 50 ms.
    auto wait = std::min<long long>(
        kSearchWaitMs - elapsed,
        std::max<long long>(1, std::chrono::duration_cast<milliseconds>(next_send - now).count()));
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    // A socket error ends the search with whatever has been found so far, which at that point is
    // nothing.
    if (enet_socket_wait(sock, &condition, static_cast<enet_uint32>(wait)) != 0) break;
    if (!(condition & ENET_SOCKET_WAIT_RECEIVE)) continue;
    ENetAddress from;
    ENetBuffer rb{buf.data(), buf.size()};
    int n = enet_socket_receive(sock, &from, &rb, 1);
    if (n <= 0) continue;
    // Only the asked host's answer to this very query counts.
    if (from.host != target.host || from.port != target.port) continue;
    Reader r(buf.data(), static_cast<size_t>(n));
    uint8_t magic[4] = {r.u8(), r.u8(), r.u8(), r.u8()};
    if (!r.ok() || std::memcmp(magic, kReplyMagic, 4) != 0) continue;
    if (r.u32() != nonce) continue;
    // The host writes a count of 0 or 1, and the loop accepts up to 255 entries.
    uint8_t count = r.u8();
    std::vector<SessionDesc> list;
    for (uint8_t i = 0; i < count && r.ok(); ++i) {
      SessionDesc d;
      d.instance = r.guid();
      d.application = r.guid();
      d.flags = r.u32();
      d.current_players = r.u32();
      d.max_players = r.u32();
      d.name = r.str(kMaxSearchName);
      // Sessions of other applications are skipped.
      if (d.application == desc.application) list.push_back(d);
    }
    // A reply truncated anywhere is discarded entirely, and waiting goes on.
    if (!r.ok()) continue;
    found = std::move(list);
    answered = true;
  }
  // Recording the answering host lets a later Open of this instance connect there even if the
  // host-name setting changes.
  for (auto& d : found) {
    found_at_[d.instance.Bytes()] = target;
    // A callback returning false stops the listing, and the closing timed-out call is not made.
    if (!cb(&d, 0)) return DP_OK;
  }
  // A null description with DPESC_TIMEDOUT marks the end of the list.
  cb(nullptr, DPESC_TIMEDOUT);
  return DP_OK;
}

// A host must get its own port because searches and joins are aimed there. A joiner falls back to
// any free port.
bool EnetTransport::StartService(uint16_t port, bool must_have_port) {
  ENetAddress address;
  address.host = ENET_HOST_ANY;
  address.port = port;
  host_ = enet_host_create(&address, kMaxPeers, kChannels, 0, 0);
  if (!host_ && !must_have_port) {
    // Another program on this machine has the port: take any free one.
    address.port = ENET_PORT_ANY;
    host_ = enet_host_create(&address, kMaxPeers, kChannels, 0, 0);
  }
  if (!host_) return false;
  // ENet refuses larger packets. The margin leaves room for the type byte and the from and to ids
  // added to a payload.
  host_->maximumPacketSize = kMaxMessageSize + 64;
  host_->maximumWaitingData = 16u * 1024 * 1024;
  // Search queries arriving on the session socket are answered by Intercept before ENet parses
  // them.
  host_->intercept = InterceptHook;
  // Non-blocking counter that Post bumps so the loop's poll returns at once.
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    enet_host_destroy(host_);
    host_ = nullptr;
    return false;
  }
  // Reset before the thread starts so a previous close does not end the new loop.
  stop_ = false;
  closing_ = false;
  service_ = std::thread([this] { ServiceLoop(); });
  return true;
}

// The posted command disconnects every connection and starts the linger. The loop exits once no
// peer is connected or the linger ends, and the join waits for it.
void EnetTransport::StopService() {
  if (service_.joinable()) {
    Post([this] {
      closing_ = true;
      close_deadline_ = Clock::now() + kCloseLinger;
      for (auto& [peer, info] : peers_) enet_peer_disconnect(peer, 0);
      // The client's host connection is not in peers_, so it is disconnected separately.
      if (host_peer_ && !peers_.count(host_peer_)) enet_peer_disconnect(host_peer_, 0);
    });
    service_.join();
  }
  // Once the thread has ended, the holds taken when packets were buffered are dropped, which frees
  // packets nobody else references.
  for (auto& m : members_)
    for (ENetPacket* p : m.buffered)
      if (--p->referenceCount == 0) enet_packet_destroy(p);
  // These packets were never handed to ENet, so they are destroyed directly.
  for (ENetPacket* p : up_queue_) enet_packet_destroy(p);
  up_queue_.clear();
  members_.clear();
  peers_.clear();
  host_peer_ = nullptr;
  if (host_) {
    enet_host_destroy(host_);
    host_ = nullptr;
  }
  if (wake_fd_ >= 0) {
    ::close(wake_fd_);
    wake_fd_ = -1;
  }
  {
    std::lock_guard<std::mutex> lock(cmd_mutex_);
    // Commands posted after the loop's last batch are dropped without running.
    commands_.clear();
  }
  role_ = Role::kNone;
  local_id_ = 0;
  local_id_atomic_ = 0;
  hosting_ = false;
}

// Queues the command and then wakes the loop. With no eventfd the command waits until a loop runs.
void EnetTransport::Post(std::function<void()> cmd) {
  {
    std::lock_guard<std::mutex> lock(cmd_mutex_);
    commands_.push_back(std::move(cmd));
  }
  uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof one);
}

// Runs cmd on the service thread and blocks on its promise. On timeout DPERR_GENERIC is returned,
// but the command may still run later, so it must not use the caller's stack.
HResult EnetTransport::Call(std::function<void(Promise)> cmd) {
  if (!service_.joinable()) return DPERR_UNINITIALIZED;
  auto promise = std::make_shared<std::promise<HResult>>();
  std::future<HResult> result = promise->get_future();
  Post([cmd = std::move(cmd), promise] { cmd(promise); });
  // For a join or a client's player creation the command stores the promise, and the call resolves
  // only when the handshake ends.
  if (result.wait_for(milliseconds(kCallTimeoutMs)) != std::future_status::ready)
    return DPERR_GENERIC;
  return result.get();
}

HResult EnetTransport::Open(const SessionDesc& desc, uint32_t flags) {
  if (!bound_ || !library_.ok()) return DPERR_UNINITIALIZED;
  // A running ENet host means this object already has a session.
  if (host_) return DPERR_GENERIC;  // one session per transport object
  const TransportSettings s = Live();
  if (flags & DPOPEN_CREATE) {
    // Bounded so the search answer fits in a query-sized datagram.
    if (desc.name.size() > kMaxSearchName) return DPERR_INVALIDPARAMS;
    if (!StartService(OwnPort(s), true)) return DPERR_GENERIC;
    // The session is created without a player. CreatePlayer adds the local one.
    return Call([this, desc](Promise p) {
      session_ = desc;
      session_.instance = NewGuid();
      role_ = Role::kHost;
      hosting_ = true;
      next_id_ = 1;
      p->set_value(DP_OK);
    });
  }
  ENetAddress target;
  if (!ResolveTarget(desc.instance, &target)) return DPERR_INVALIDPARAMS;
  if (!StartService(OwnPort(s), false)) return DPERR_GENERIC;
  // Call returns only when kSessionOk, kRefuse, a disconnect or the handshake deadline resolves
  // the stored promise.
  HResult r = Call([this, desc, target](Promise p) {
    host_peer_ = enet_host_connect(host_, &target, kChannels, kProtocolVersion);
    if (!host_peer_) {
      p->set_value(DPERR_NOCONNECTION);
      return;
    }
    SetPeerTimeouts(host_peer_);
    session_ = desc;
    role_ = Role::kJoining;
    pending_join_ = p;
    pending_deadline_ = Clock::now() + kHandshakeTimeout;
  });
  // Stopping the service clears host_, so Open can be tried again.
  if (r != DP_OK) StopService();
  return r;
}

HResult EnetTransport::CreatePlayer(uint32_t* id, const std::string& short_name,
                                    std::shared_ptr<WaitableEvent> arrival) {
  if (short_name.size() > kMaxNameLength) return DPERR_INVALIDPARAMS;
  {
    std::lock_guard<std::mutex> lock(in_mutex_);
    // Stored under in_mutex_ because Deliver reads it when it signals an arrival.
    arrival_ = std::move(arrival);
  }
  HResult r = Call([this, short_name](Promise p) {
    // At most one local player per transport.
    if (local_id_ != 0) {
      p->set_value(DPERR_CANTCREATEPLAYER);
    } else if (role_ == Role::kHost) {
      Member m;
      m.id = next_id_++;
      m.name = short_name;
      m.token = RandomToken();
      local_id_ = host_id_ = m.id;
      local_id_atomic_ = m.id;
      members_.push_back(std::move(m));
      p->set_value(DP_OK);
    } else if (role_ == Role::kClient && host_peer_) {
      Writer w(kCreate);
      w.str(short_name);
      PeerSend(host_peer_, kChannelReliable, MakePacket(w.bytes(), true));
      pending_create_ = p;
      pending_deadline_ = Clock::now() + kHandshakeTimeout;
    } else {
      p->set_value(DPERR_NOCONNECTION);
    }
  });
  // The service thread has set the id before resolving, so reading the atomic here sees it.
  if (r == DP_OK) *id = local_id_atomic_;
  return r;
}

// Lists every member except the local player. A member with an empty name is passed with a null
// name pointer.
HResult EnetTransport::EnumPlayers(const std::function<bool(uint32_t, const std::string*)>& cb,
                                   uint32_t) {
  // Shared: the service thread may still fill it after a timed-out call.
  auto list = std::make_shared<std::vector<std::pair<uint32_t, std::string>>>();
  HResult r = Call([this, list](Promise p) {
    for (auto& m : members_)
      if (m.id != local_id_) list->emplace_back(m.id, m.name);
    p->set_value(DP_OK);
  });
  if (r != DP_OK) return r;
  for (auto& [pid, name] : *list)
    if (!cb(pid, name.empty() ? nullptr : &name)) break;
  return DP_OK;
}

// Builds the wire packet on the caller's thread. Posting it returns DP_OK whether it is finally
// sent, queued or dropped.
HResult EnetTransport::Send(uint32_t from, uint32_t to, uint32_t flags, const void* data,
                            uint32_t size) {
  if (size > kMaxMessageSize) return DPERR_SENDTOOBIG;
  // Only the local player may send, and never as id 0.
  if (!service_.joinable() || from == 0 || from != local_id_atomic_) return DPERR_INVALIDPLAYER;
  const bool reliable = (flags & DPSEND_GUARANTEED) != 0;
  // The packet is built here; the service thread only routes it.
  const bool hosting = hosting_;
  // Layout after the type byte: [from (host only)] to payload.
  Writer w(hosting ? kDataDown : kDataUp);
  if (hosting) w.u32(from);
  w.u32(to);
  w.raw(data, size);
  ENetPacket* packet = MakePacket(w.bytes(), reliable);
  if (!packet) return DPERR_GENERIC;
  Post([this, from, to, packet, reliable] {
    // Bytes after the type byte are copied behind the inserted from id, so the payload and target
    // stay unchanged.
    if (packet->data[0] == kDataUp && role_ == Role::kHost) {
      // We became the host after the message was built: it goes out from here.
      Writer w2(kDataDown);
      w2.u32(from);
      w2.raw(packet->data + 1, packet->dataLength - 1);
      enet_packet_destroy(packet);
      Route(from, to, MakePacket(w2.bytes(), reliable), reliable);
    } else if (packet->data[0] == kDataDown && role_ == Role::kHost) {
      Route(from, to, packet, reliable);
    } else if (packet->data[0] == kDataUp && role_ == Role::kClient && host_peer_) {
      PeerSend(host_peer_, reliable ? kChannelReliable : kChannelUnreliable, packet);
    } else if (packet->data[0] == kDataUp && role_ == Role::kMigrating && reliable &&
               up_queue_.size() < kMaxBufferedPackets) {
      up_queue_.push_back(packet);
    } else {
      // Covers a packet built for a role this machine no longer has, such as kDataDown after
      // losing the host role, or a client without a connection.
      enet_packet_destroy(packet);
    }
  });
  return DP_OK;
}

// Takes the oldest arrival. If the buffer is too small, the needed size is returned and the
// message stays queued, so the caller can retry with a larger buffer.
HResult EnetTransport::Receive(uint32_t* from, uint32_t* to, uint32_t, void* buffer,
                               uint32_t* size) {
  std::lock_guard<std::mutex> lock(in_mutex_);
  if (inbox_.empty()) return DPERR_NOMESSAGES;
  Inbound& m = inbox_.front();
  const uint32_t need = static_cast<uint32_t>(m.data.size());
  // A zero-length message can be taken with a null buffer.
  if (*size < need || (need > 0 && !buffer)) {
    *size = need;
    return DPERR_BUFFERTOOSMALL;
  }
  if (need > 0) std::memcpy(buffer, m.data.data(), need);
  *size = need;
  *from = m.from;
  *to = m.to;
  inbox_bytes_ -= m.data.size();
  inbox_.pop_front();
  return DP_OK;
}

HResult EnetTransport::DestroyPlayer(uint32_t id) {
  // Only the local player can be destroyed.
  if (id == 0 || id != local_id_atomic_) return DPERR_INVALIDPLAYER;
  return Call([this](Promise p) {
    // A client tells the host and flushes at once so kLeave is on the wire before any later
    // disconnect.
    if ((role_ == Role::kClient) && host_peer_) {
      Writer w(kLeave);
      PeerSend(host_peer_, kChannelReliable, MakePacket(w.bytes(), true));
      enet_host_flush(host_);
    }
    // A host that leaves hands the session on when it closes its connections.
    local_id_ = 0;
    local_id_atomic_ = 0;
    p->set_value(DP_OK);
  });
}

// A second call finds no thread to join and only clears again, which lets the destructor call it
// after an explicit Close.
HResult EnetTransport::Close() {
  StopService();
  std::lock_guard<std::mutex> lock(in_mutex_);
  inbox_.clear();
  inbox_bytes_ = 0;
  arrival_.reset();
  return DP_OK;
}

// ---- service thread ------------------------------------------------------

void EnetTransport::ServiceLoop() {
  // Lets InterceptHook reach this object while this thread services the ENet host.
  tl_service_owner = this;
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(cmd_mutex_);
      // Commands run outside the lock, so Post from other threads never waits for them.
      batch.swap(commands_);
    }
    for (auto& cmd : batch) cmd();
    ENetEvent ev;
    int guard = 0;
    // Timeout 0 only polls. The guard caps one round at 9999 events so commands and deadlines
    // still get their turn under a flood.
    while (++guard < 10000 && enet_host_service(host_, &ev, 0) > 0) {
      switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: OnConnect(ev.peer); break;
        case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(ev.peer); break;
        case ENET_EVENT_TYPE_RECEIVE:
          OnReceive(ev.peer, ev.packet, ev.channelID == kChannelReliable);
          // ENet's packet is freed after handling, so handlers copy what they keep: Route gets new
          // packets, and held rejoins copy the bytes.
          enet_packet_destroy(ev.packet);
          break;
        default: break;
      }
    }
    // Deadlines are checked every round, at most about 10 ms apart because of the poll timeout.
    CheckDeadlines();
    enet_host_flush(host_);
    // While closing, the loop ends when every connection is gone or the linger has run out.
    if (closing_ && (host_->connectedPeers == 0 || Clock::now() >= close_deadline_)) break;
    pollfd fds[2] = {{host_->socket, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    ::poll(fds, 2, 10);
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      (void)!::read(wake_fd_, &v, sizeof v);
    }
  }
  tl_service_owner = nullptr;
}

void EnetTransport::Deliver(uint32_t from, uint32_t to, std::vector<uint8_t> data) {
  std::shared_ptr<WaitableEvent> arrival;
  {
    std::lock_guard<std::mutex> lock(in_mutex_);
    // Arrivals before a local player exists, or after it is destroyed, are dropped.
    if (local_id_ == 0) return;  // no local player to deliver to
    // Over the cap the whole message is dropped, and system messages are not exempt.
    if (inbox_bytes_ + data.size() > kMaxInboxBytes) return;
    inbox_bytes_ += data.size();
    inbox_.push_back({from, to, std::move(data)});
    arrival = arrival_;
  }
  // Signalled outside the lock so the woken thread can take in_mutex_ at once.
  if (arrival) arrival->Set();
}

Member* EnetTransport::FindMember(uint32_t id) {
  for (auto& m : members_)
    if (m.id == id) return &m;
  return nullptr;
}

// Resolves with any code, DP_OK included, and then clears the slot, because a promise can be set
// only once.
void EnetTransport::Fail(std::optional<Promise>& p, HResult code) {
  if (p) {
    (*p)->set_value(code);
    p.reset();
  }
}

void EnetTransport::OnConnect(ENetPeer* peer) {
  SetPeerTimeouts(peer);
  // On our own outgoing connection, a joiner sends kHello and a migrating player proves itself
  // with kRejoin.
  if (peer == host_peer_) {
    if (role_ == Role::kJoining) {
      Writer w(kHello);
      w.u32(kProtocolVersion);
      w.guid(session_.application);
      w.guid(session_.instance);
      PeerSend(peer, kChannelReliable, MakePacket(w.bytes(), true));
    } else if (role_ == Role::kMigrating) {
      // Connected: now give the candidate time to notice the old host is gone.
      candidate_deadline_ = Clock::now() + kHeldRejoinTimeout + milliseconds(500);
      Member* me = FindMember(local_id_);
      Writer w(kRejoin);
      w.guid(session_.instance);
      w.u32(local_id_);
      // With no entry for ourselves the token is 0, and the new host can only accept it if it also
      // holds 0.
      w.u64(me ? me->token : 0);
      PeerSend(peer, kChannelReliable, MakePacket(w.bytes(), true));
    }
    return;
  }
  // Somebody connects to us: a joiner (we host) or a player coming over
  // after a host change.
  PeerInfo info;
  // An incoming connection must complete kHello or kRejoin before this deadline, or CheckDeadlines
  // drops it.
  info.deadline = Clock::now() + kHandshakeTimeout;
  peers_[peer] = info;
}

void EnetTransport::OnDisconnect(ENetPeer* peer) {
  if (peer == host_peer_) {
    host_peer_ = nullptr;
    // Losing the host while joining fails the join. As a client it starts migration, and while
    // migrating it drops that candidate and tries the next one.
    if (role_ == Role::kJoining) {
      role_ = Role::kNone;
      Fail(pending_join_, DPERR_NOCONNECTION);
    } else if (role_ == Role::kClient) {
      Fail(pending_create_, DPERR_NOCONNECTION);
      HostLost();
    } else if (role_ == Role::kMigrating) {
      uint32_t gone = host_id_;
      RemoveMember(gone, false);
      TryNextCandidate();
    }
    return;
  }
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  // A copy is needed because the map entry is erased before it is used.
  PeerInfo info = it->second;
  peers_.erase(it);
  if (info.state == PeerState::kMember && role_ == Role::kHost) {
    Member* m = FindMember(info.id);
    // Removed only if this connection is still the member's current one, so a disconnect of a
    // replaced connection does not remove a player who came back.
    if (m && m->peer == peer) RemoveMember(info.id, true);
  }
}

void EnetTransport::OnReceive(ENetPeer* peer, ENetPacket* packet, bool reliable) {
  if (packet->dataLength < 1) return;
  Reader r(packet->data, packet->dataLength);
  const uint8_t type = r.u8();
  // Everything from the host connection is client traffic. Other connections count only if they
  // are known peers.
  if (peer == host_peer_) {
    ClientHandle(r, type);
    return;
  }
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  HostHandle(peer, it->second, r, type, packet, reliable);
}

// Layout: [type] then, for kCreated only, [id][token], then flags, next id, host id, a 16-bit
// count and the members. ReadMemberList reads the part after id and token.
void EnetTransport::SendWelcome(ENetPeer* peer, uint8_t type, const Member* you) {
  Writer w(type);
  if (you) {
    w.u32(you->id);
    w.u64(you->token);
  }
  w.u32(session_.flags);
  w.u32(next_id_);
  w.u32(host_id_);
  w.u16(static_cast<uint16_t>(members_.size()));
  for (auto& m : members_) WriteMember(w, m);
  PeerSend(peer, kChannelReliable, MakePacket(w.bytes(), true));
}

void EnetTransport::HostHandle(ENetPeer* peer, PeerInfo& info, Reader& r, uint8_t type,
                               ENetPacket* packet, bool reliable) {
  // A rejoin is handled in every role because it may have to be held until this machine becomes
  // host.
  if (type == kRejoin) {
    HandleRejoin(peer, info, packet->data, packet->dataLength);
    return;
  }
  // A non-host accepts nothing else from incoming connections.
  if (role_ != Role::kHost) {
    enet_peer_disconnect_later(peer, 0);
    return;
  }
  // The refusal is sent reliably and the disconnect is delayed so the reason arrives first. Reason
  // 1 marks a version, application or instance mismatch, and 2 a full session.
  auto refuse = [&](uint32_t reason) {
    Writer w(kRefuse);
    w.u32(reason);
    PeerSend(peer, kChannelReliable, MakePacket(w.bytes(), true));
    enet_peer_disconnect_later(peer, 0);
  };
  // A limit of 0 means no limit. The local player counts: with a limit of 4 and 4 members, the
  // session is full.
  const bool full =
      session_.max_players != 0 && members_.size() >= session_.max_players;
  switch (type) {
    case kHello: {
      // Only the first kHello of a connection is handled.
      if (info.state != PeerState::kConnected) return;
      uint32_t version = r.u32();
      Guid app = r.guid();
      Guid instance = r.guid();
      if (!r.ok() || version != kProtocolVersion || app != session_.application ||
          instance != session_.instance) {
        refuse(1);
        return;
      }
      if (full || members_.size() >= kMaxMembers) {
        refuse(2);
        return;
      }
      info.state = PeerState::kInSession;
      Writer w(kSessionOk);
      w.u32(session_.flags);
      w.u32(session_.max_players);
      w.str(session_.name);
      PeerSend(peer, kChannelReliable, MakePacket(w.bytes(), true));
      return;
    }
    case kCreate: {
      // A player can be created only after kHello was accepted, and only once per connection.
      if (info.state != PeerState::kInSession) return;
      std::string name = r.str(kMaxNameLength);
      if (!r.ok()) return;
      if (full || members_.size() >= kMaxMembers) {
        refuse(2);
        return;
      }
      Member m;
      m.id = next_id_++;
      m.name = name;
      // The address seen on this connection becomes the address others reach this player at after
      // a host change.
      m.address = peer->address;
      m.token = RandomToken();
      m.peer = peer;
      info.state = PeerState::kMember;
      info.id = m.id;
      members_.push_back(m);
      // The newcomer gets its id, its token and the full list, itself included. The others get a
      // single kAdded.
      SendWelcome(peer, kCreated, &members_.back());
      Writer w(kAdded);
      WriteMember(w, members_.back());
      w.u32(next_id_);
      Broadcast(w.bytes(), m.id);
      // The host's own player learns of the newcomer through a system message.
      if (local_id_ != 0) Deliver(0, local_id_, sysmsg::CreatePlayer(m.id, m.name));
      return;
    }
    case kDataUp: {
      if (info.state != PeerState::kMember) return;
      uint32_t to = r.u32();
      if (!r.ok()) return;
      // Target 0 means every member. A message for an unknown member is dropped.
      if (to != 0 && !FindMember(to)) return;
      // The sender is the connection's player, whatever the packet says.
      Writer w(kDataDown);
      // The id of the connection's member is stamped as the sender, whatever the client wrote.
      w.u32(info.id);
      w.u32(to);
      w.raw(r.here(), r.left());
      Route(info.id, to, MakePacket(w.bytes(), reliable), reliable);
      return;
    }
    case kLeave:
      if (info.state != PeerState::kMember) return;
      RemoveMember(info.id, true);
      // Back to kConnected, so the following disconnect does not remove the player a second time.
      info.state = PeerState::kConnected;
      enet_peer_disconnect_later(peer, 0);
      return;
    default:
      return;
  }
}

void EnetTransport::HandleRejoin(ENetPeer* peer, PeerInfo& info, const uint8_t* data,
                                 size_t size) {
  // Only a fresh connection, or one whose rejoin is held, may rejoin.
  if (info.state != PeerState::kConnected && info.state != PeerState::kHeldRejoin) return;
  Reader r(data, size);
  // Skips the type byte. The request is parsed again from its start when a held one is replayed.
  r.u8();
  Guid instance = r.guid();
  uint32_t id = r.u32();
  uint64_t token = r.u64();
  // A request for our own id is refused.
  if (!r.ok() || instance != session_.instance || id == 0 || id == local_id_) {
    enet_peer_disconnect_later(peer, 0);
    return;
  }
  if (role_ != Role::kHost) {
    // We have not noticed the host is gone yet: keep the request.
    info.state = PeerState::kHeldRejoin;
    // The whole packet is copied because ENet frees it when the handler returns.
    info.held.assign(data, data + size);
    info.deadline = Clock::now() + kHeldRejoinTimeout;
    return;
  }
  Member* m = FindMember(id);
  // The member must be waiting to reconnect and must show its token.
  if (!m || !m->awaiting_rejoin || m->token != token) {
    enet_peer_disconnect_later(peer, 0);
    return;
  }
  m->awaiting_rejoin = false;
  m->peer = peer;
  m->address = peer->address;
  info.state = PeerState::kMember;
  info.id = id;
  info.held.clear();
  // kRejoined carries no id or token, since the member already has both.
  SendWelcome(peer, kRejoined, nullptr);
  while (!m->buffered.empty()) {
    ENetPacket* p = m->buffered.front();
    m->buffered.pop_front();
    // After the hold is dropped, a failed send leaves a count of 0 and PeerSend destroys the
    // packet.
    --p->referenceCount;  // the hold taken when it was buffered
    PeerSend(peer, kChannelReliable, p);
  }
}

// Parses into a temporary list, so session state changes only if the whole list is well formed,
// sorted and free of duplicate ids. Example: ids 3, 1, 3 sort to 1, 3, 3 and are rejected.
bool EnetTransport::ReadMemberList(Reader& r) {
  uint32_t flags = r.u32();
  uint32_t next = r.u32();
  uint32_t host = r.u32();
  uint16_t count = r.u16();
  if (!r.ok() || count > kMaxMembers) return false;
  std::vector<Member> list;
  for (uint16_t i = 0; i < count; ++i) {
    Member m;
    if (!ReadMember(r, &m)) return false;
    list.push_back(std::move(m));
  }
  if (!r.ok()) return false;
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.id < b.id; });
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i].id == list[i - 1].id) return false;
  session_.flags = flags;
  next_id_ = next;
  host_id_ = host;
  members_ = std::move(list);
  return true;
}

void EnetTransport::ClientHandle(Reader& r, uint8_t type) {
  switch (type) {
    // Accepted only while joining. The client then knows the session's flags, limit and name, and
    // the join call returns DP_OK.
    case kSessionOk: {
      if (role_ != Role::kJoining) return;
      uint32_t flags = r.u32();
      uint32_t max = r.u32();
      std::string name = r.str(kMaxSearchName);
      if (!r.ok()) return;
      session_.flags = flags;
      session_.max_players = max;
      session_.name = name;
      role_ = Role::kClient;
      Fail(pending_join_, DP_OK);
      return;
    }
    // A refusal during a join fails the join. Otherwise it fails a pending creation, if there is
    // one.
    case kRefuse:
      if (role_ == Role::kJoining) {
        role_ = Role::kNone;
        Fail(pending_join_, DPERR_NOCONNECTION);
      } else {
        Fail(pending_create_, DPERR_CANTCREATEPLAYER);
      }
      return;
    case kCreated: {
      // Accepted only for a creation still in progress on a client without a player.
      if (role_ != Role::kClient || !pending_create_ || local_id_ != 0) return;
      uint32_t id = r.u32();
      // Our token is skipped here. It arrives again in our own entry of the member list.
      r.u64();
      if (!r.ok() || id == 0 || !ReadMemberList(r) || !FindMember(id)) {
        Fail(pending_create_, DPERR_CANTCREATEPLAYER);
        return;
      }
      Member* hostm = FindMember(host_id_);
      // The host's own entry has no address, so the address this client connected to is stored for
      // use if the host role moves.
      if (hostm) hostm->address = host_peer_->address;
      {
        std::lock_guard<std::mutex> lock(in_mutex_);
        local_id_ = id;
      }
      local_id_atomic_ = id;
      Fail(pending_create_, DP_OK);
      return;
    }
    case kAdded: {
      if (role_ != Role::kClient || local_id_ == 0) return;
      Member m;
      if (!ReadMember(r, &m)) return;
      uint32_t next = r.u32();
      // Duplicates, malformed entries and a full list are ignored.
      if (!r.ok() || FindMember(m.id) || members_.size() >= kMaxMembers) return;
      // Raised, never lowered, so a later host keeps numbering above every known id.
      next_id_ = std::max(next_id_, next);
      members_.push_back(m);
      std::sort(members_.begin(), members_.end(), [](auto& a, auto& b) { return a.id < b.id; });
      Deliver(0, local_id_, sysmsg::CreatePlayer(m.id, m.name));
      return;
    }
    case kRemoved: {
      uint32_t id = r.u32();
      // Removing ourselves or an unknown id is ignored.
      if (!r.ok() || id == local_id_ || !FindMember(id)) return;
      RemoveMember(id, false);
      return;
    }
    case kDataDown: {
      if (role_ != Role::kClient || local_id_ == 0) return;
      uint32_t from = r.u32();
      uint32_t to = r.u32();
      // The sender must be a known member other than ourselves. A broadcast is delivered with our
      // id as target.
      if (!r.ok() || from == 0 || from == local_id_ || !FindMember(from)) return;
      if (to != 0 && to != local_id_) return;
      Deliver(from, local_id_, std::vector<uint8_t>(r.here(), r.here() + r.left()));
      return;
    }
    case kRejoined: {
      if (role_ != Role::kMigrating) return;
      std::vector<Member> before = std::move(members_);
      members_.clear();
      // On a bad list the old one is restored and the candidate is disconnected. That disconnect,
      // arriving while migrating, moves on to the next candidate.
      if (!ReadMemberList(r) || !FindMember(local_id_)) {
        members_ = std::move(before);
        enet_peer_disconnect(host_peer_, 0);
        return;
      }
      Member* hostm = FindMember(host_id_);
      if (hostm) hostm->address = host_peer_->address;
      role_ = Role::kClient;
      candidates_.clear();
      // The old list is compared with the new host's list. Example: before {2,3,4} and after
      // {2,3,5}, seen by player 3, reports 4 destroyed and 5 created.
      for (auto& old : before) {
        bool still = false;
        for (auto& m : members_) still = still || m.id == old.id;
        if (!still && old.id != local_id_) Deliver(0, local_id_, sysmsg::DestroyPlayer(old.id));
      }
      for (auto& m : members_) {
        bool known = false;
        for (auto& old : before) known = known || m.id == old.id;
        if (!known && m.id != local_id_) Deliver(0, local_id_, sysmsg::CreatePlayer(m.id, m.name));
      }
      // Guaranteed sends queued during the host search go to the new host now.
      FlushUpQueue();
      return;
    }
    default:
      return;
  }
}

void EnetTransport::FlushUpQueue() {
  // Stops when the connection is lost. The remaining packets stay queued.
  while (!up_queue_.empty() && host_peer_) {
    PeerSend(host_peer_, kChannelReliable, up_queue_.front());
    up_queue_.pop_front();
  }
}

// The packet is never destroyed here. Whether it is freed depends on the caller's reference.
void EnetTransport::SendTo(Member& m, ENetPacket* packet, bool reliable) {
  if (m.peer) {
    PeerSend(m.peer, reliable ? kChannelReliable : kChannelUnreliable, packet);
  } else if (m.awaiting_rejoin && reliable && m.buffered.size() < kMaxBufferedPackets) {
    packet->referenceCount++;
    m.buffered.push_back(packet);
  }
}

void EnetTransport::Route(uint32_t from, uint32_t to, ENetPacket* packet, bool reliable) {
  if (!packet) return;
  // The extra reference keeps PeerSend from freeing the packet partway through a broadcast. The
  // final release frees it if no peer queue kept it.
  ++packet->referenceCount;  // ours while it goes out to several peers
  // Deliveries to the local player come straight from the packet.
  auto deliver_local = [&] {
    Reader r(packet->data, packet->dataLength);
    r.u8();
    r.u32();
    r.u32();
    if (r.ok()) Deliver(from, local_id_, std::vector<uint8_t>(r.here(), r.here() + r.left()));
  };
  // A broadcast reaches every member except the sender, and the host's own player through its
  // inbox.
  if (to == 0) {
    for (auto& m : members_) {
      if (m.id == from) continue;
      if (m.id == local_id_) {
        deliver_local();
      } else {
        SendTo(m, packet, reliable);
      }
    }
  } else if (to == local_id_) {
    // A host's message to itself is not delivered.
    if (from != local_id_) deliver_local();
  } else if (Member* m = FindMember(to)) {
    SendTo(*m, packet, reliable);
  }
  if (--packet->referenceCount == 0) enet_packet_destroy(packet);
}

// Reliable to every member except the given one and the local player.
void EnetTransport::Broadcast(std::vector<uint8_t>& bytes, uint32_t except) {
  ENetPacket* packet = MakePacket(bytes, true);
  if (!packet) return;
  ++packet->referenceCount;  // ours while it goes out to several peers
  for (auto& m : members_)
    if (m.id != except && m.id != local_id_) SendTo(m, packet, true);
  if (--packet->referenceCount == 0) enet_packet_destroy(packet);
}

void EnetTransport::RemoveMember(uint32_t id, bool tell_others) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](auto& m) { return m.id == id; });
  if (it == members_.end()) return;
  // The buffered packets' holds are released first. Packets nobody else references are freed with
  // them.
  for (ENetPacket* p : it->buffered)
    if (--p->referenceCount == 0) enet_packet_destroy(p);
  members_.erase(it);
  if (tell_others && role_ == Role::kHost) {
    Writer w(kRemoved);
    w.u32(id);
    Broadcast(w.bytes(), id);
  }
  // The local player is told of every departure except its own.
  if (local_id_ != 0 && id != local_id_) Deliver(0, local_id_, sysmsg::DestroyPlayer(id));
}

void EnetTransport::HostLost() {
  const uint32_t old_host = host_id_;
  RemoveMember(old_host, false);
  host_id_ = 0;
  // Without host migration, or without a local player to continue, the session ends. A local
  // player is told the session is lost.
  if (!(session_.flags & DPSESSION_MIGRATEHOST) || local_id_ == 0) {
    role_ = Role::kNone;
    if (local_id_ != 0) Deliver(0, local_id_, sysmsg::Plain(DPSYS_SESSIONLOST));
    return;
  }
  // The oldest remaining player takes over.
  candidates_.clear();
  // The local player is a candidate too. Example: members {2,3,5} seen by player 3 try 2 first,
  // and if 2 fails, 3 takes over.
  for (auto& m : members_) candidates_.push_back(m.id);
  std::sort(candidates_.begin(), candidates_.end());
  role_ = Role::kMigrating;
  TryNextCandidate();
}

void EnetTransport::TryNextCandidate() {
  if (host_peer_) {
    // A reset gives no disconnect event, so OnDisconnect does not react to a candidate abandoned
    // here.
    enet_peer_reset(host_peer_);
    host_peer_ = nullptr;
  }
  while (!candidates_.empty()) {
    uint32_t id = candidates_.front();
    candidates_.erase(candidates_.begin());
    // Reaching our own id means every lower id failed or was removed, so this machine hosts.
    if (id == local_id_) {
      BecomeHost();
      return;
    }
    Member* m = FindMember(id);
    if (!m) continue;
    // Connects to the listening address each member carries in the list.
    host_peer_ = enet_host_connect(host_, &m->address, kChannels, kProtocolVersion);
    if (!host_peer_) {
      // A member that cannot even be connected to is dropped without telling anyone.
      RemoveMember(id, false);
      continue;
    }
    SetPeerTimeouts(host_peer_);
    host_id_ = id;
    candidate_deadline_ = Clock::now() + kCandidateTimeout;
    return;
  }
  // With no candidate left, the session is reported lost to a local player.
  role_ = Role::kNone;
  if (local_id_ != 0) Deliver(0, local_id_, sysmsg::Plain(DPSYS_SESSIONLOST));
}

void EnetTransport::BecomeHost() {
  role_ = Role::kHost;
  hosting_ = true;
  host_id_ = local_id_;
  candidates_.clear();
  // Sends made while we were looking for the new host go out now.
  for (ENetPacket* p : up_queue_) {
    Reader r(p->data, p->dataLength);
    r.u8();
    uint32_t to = r.u32();
    Writer w(kDataDown);
    w.u32(local_id_);
    w.u32(to);
    w.raw(r.here(), r.left());
    enet_packet_destroy(p);
    Route(local_id_, to, MakePacket(w.bytes(), true), true);
  }
  up_queue_.clear();
  uint32_t highest = 0;
  // Every other member must now reconnect. The highest id seen guards the numbering: with ids
  // {2,3,7} and next id 6, the next id becomes 8.
  for (auto& m : members_) {
    highest = std::max(highest, m.id);
    if (m.id != local_id_) {
      m.peer = nullptr;
      m.awaiting_rejoin = true;
    }
  }
  next_id_ = std::max(next_id_, highest + 1);
  rejoin_deadline_ = Clock::now() + kRejoinGrace;
  Deliver(0, local_id_, sysmsg::Plain(DPSYS_HOST));
  // Rejoins held while we were not yet host are replayed now. A copy is passed because a
  // successful rejoin clears the held bytes.
  for (auto& [peer, info] : peers_) {
    if (info.state == PeerState::kHeldRejoin) {
      std::vector<uint8_t> held = info.held;
      info.state = PeerState::kConnected;
      HandleRejoin(peer, info, held.data(), held.size());
    }
  }
}

void EnetTransport::CheckDeadlines() {
  const auto now = Clock::now();
  if ((pending_join_ || pending_create_) && now >= pending_deadline_) {
    // A join that times out drops its connection and role. A player creation that times out keeps
    // the connection.
    if (pending_join_) {
      role_ = Role::kNone;
      if (host_peer_) enet_peer_reset(host_peer_);
      host_peer_ = nullptr;
    }
    Fail(pending_join_, DPERR_NOCONNECTION);
    Fail(pending_create_, DPERR_CANTCREATEPLAYER);
  }
  // A candidate that stays silent past its deadline is treated as gone, and the next one is tried.
  if (role_ == Role::kMigrating && host_peer_ && now >= candidate_deadline_) {
    // The candidate does not answer: it is gone too.
    uint32_t gone = host_id_;
    enet_peer_reset(host_peer_);
    host_peer_ = nullptr;
    RemoveMember(gone, false);
    TryNextCandidate();
  }
  // Checked every round once the grace has passed. Only members still flagged as awaiting are
  // removed and announced.
  if (role_ == Role::kHost && now >= rejoin_deadline_) {
    std::vector<uint32_t> lost;
    for (auto& m : members_)
      if (m.awaiting_rejoin) lost.push_back(m.id);
    for (uint32_t id : lost) RemoveMember(id, true);
  }
  // disconnect_now sends no local event, so the connections are erased from peers_ here.
  std::vector<ENetPeer*> stale;
  for (auto& [peer, info] : peers_)
    if (info.state != PeerState::kMember && now >= info.deadline) stale.push_back(peer);
  for (ENetPeer* peer : stale) {
    peers_.erase(peer);
    enet_peer_disconnect_now(peer, 0);
  }
}

// Runs on the service thread for each raw datagram on the ENet socket. Anything without the query
// magic goes on to ENet.
int EnetTransport::Intercept(ENetHost* host) {
  if (host->receivedDataLength < 4 || std::memcmp(host->receivedData, kQueryMagic, 4) != 0)
    return 0;
  // From here on the datagram is ours, answered or not.
  if (host->receivedDataLength < kQuerySize || role_ != Role::kHost) return 1;
  Reader r(host->receivedData, host->receivedDataLength);
  // Skips the 4 magic bytes.
  r.u32();
  uint32_t version = r.u32();
  uint32_t nonce = r.u32();
  Guid app = r.guid();
  if (!r.ok() || version != kProtocolVersion) return 1;
  Writer w(kReplyMagic[0]);
  w.raw(kReplyMagic + 1, 3);
  w.u32(nonce);
  // Other applications get an answer with a count of 0, which still ends the searcher's wait.
  if (app == session_.application) {
    w.u8(1);
    w.guid(session_.instance);
    w.guid(session_.application);
    w.u32(session_.flags);
    w.u32(static_cast<uint32_t>(members_.size()));
    w.u32(session_.max_players);
    w.str(session_.name);
  } else {
    w.u8(0);
  }
  ENetBuffer b{w.bytes().data(), w.bytes().size()};
  // Sent straight from the ENet socket to the address the query came from.
  enet_socket_send(host->socket, &host->receivedAddress, &b, 1);
  return 1;
}

}  // namespace

// ---- public pieces -------------------------------------------------------

EnetLibrary::EnetLibrary() {
  std::lock_guard<std::mutex> lock(g_enet_mutex);
  // Only the first instance initializes the library. Its result is shared by all later instances.
  if (g_enet_count == 0) g_enet_ok = enet_initialize() == 0;
  ++g_enet_count;
  ok_ = g_enet_ok;
}

EnetLibrary::~EnetLibrary() {
  std::lock_guard<std::mutex> lock(g_enet_mutex);
  // The last instance releases the library, and only if initialization had succeeded.
  if (--g_enet_count == 0 && g_enet_ok) {
    enet_deinitialize();
    g_enet_ok = false;
  }
}

bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port) {
  *port = 0;
  std::string h = text;
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    std::string digits = text.substr(colon + 1);
    h = text.substr(0, colon);
    if (digits.empty() || digits.size() > 5) return false;
    long v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return false;
    *port = static_cast<uint16_t>(v);
  }
  *host = h.empty() ? "127.0.0.1" : h;
  return true;
}

void EnetTransportFactory::EnumerateProviders(
    const std::function<bool(const Guid&, const std::string&)>& cb) {
  // TCP/IP is the only provider offered.
  cb(DPSPGUID_TCPIP, kTcpIpProviderName);
}

std::unique_ptr<Transport> EnetTransportFactory::CreateTransport() {
  auto t = std::make_unique<EnetTransport>();
  // Returns null when the ENet library could not be initialized.
  if (!t->library_ok()) return nullptr;
  return t;
}

TransportFactory& DefaultTransportFactory() {
  // One factory for the whole process, created on first use.
  static EnetTransportFactory factory;
  return factory;
}

}  // namespace kv::net
