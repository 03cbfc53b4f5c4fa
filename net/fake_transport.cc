/*
 * Simulates sessions and players in memory: a shared FakeNetwork holds the sessions, each listing
 * its member transports, and one network mutex guards all of it, including every inbox. A
 * transport must call InitializeConnection before EnumSessions or Open, then Open a session
 * (creating or joining) before CreatePlayer. Send copies bytes into the other members' inboxes and
 * signals their arrival events, and Receive pops them in order. Leaving through DestroyPlayer or
 * Close notifies the remaining members, passes the host role on and drops sessions that become
 * empty.
 */
#include "net/fake_transport.h"

#include <algorithm>
#include <cstring>

namespace kv::net {

// Adds a session with no members and a fresh instance id, which EnumSessions lists and Open can
// join.
Guid FakeNetwork::AddSession(const std::string& name, const Guid& application) {
  std::lock_guard<std::mutex> lock(mutex);
  auto s = std::make_shared<Session>();
  s->desc.name = name;
  s->desc.application = application;
  s->desc.instance = NewGuid();
  sessions.push_back(s);
  return s->desc.instance;
}

FakeTransport::~FakeTransport() { Close(); }

HResult FakeTransport::InitializeConnection(const std::vector<AddressElement>& address,
                                            std::function<TransportSettings()>) {
  bound_address = address;
  bound_ = true;
  return DP_OK;
}

HResult FakeTransport::EnumSessions(const SessionDesc& desc, uint32_t,
                                    const std::function<bool(const SessionDesc*, uint32_t)>& cb) {
  if (!bound_) return DPERR_UNINITIALIZED;
  // Matches are copied under the lock so the callback runs without holding the mutex.
  std::vector<SessionDesc> found;
  {
    std::lock_guard<std::mutex> lock(net_->mutex);
    for (auto& s : net_->sessions) {
      if (s->desc.application != desc.application) continue;
      SessionDesc d = s->desc;
      d.current_players = static_cast<uint32_t>(s->members.size());
      found.push_back(d);
    }
  }
  // A callback returning false ends enumeration early and skips the final call with a null
  // description and DPESC_TIMEDOUT.
  for (auto& d : found)
    if (!cb(&d, 0)) return DP_OK;
  cb(nullptr, DPESC_TIMEDOUT);
  return DP_OK;
}

HResult FakeTransport::Open(const SessionDesc& desc, uint32_t flags) {
  if (!bound_) return DPERR_UNINITIALIZED;
  // Any preset open_result other than DP_OK is returned before the session list is touched, so
  // Open can be made to fail.
  if (open_result != DP_OK) return open_result;
  std::lock_guard<std::mutex> lock(net_->mutex);
  if (flags & DPOPEN_CREATE) {
    auto s = std::make_shared<FakeNetwork::Session>();
    s->desc = desc;
    s->desc.instance = NewGuid();
    net_->sessions.push_back(s);
    session_ = s;
  } else {
    auto it = std::find_if(net_->sessions.begin(), net_->sessions.end(),
                           [&](auto& s) { return s->desc.instance == desc.instance; });
    if (it == net_->sessions.end()) return DPERR_NOCONNECTION;
    auto& s = *it;
    // A max_players of 0 means no limit; with max_players 4 and 4 members, a fifth join gets
    // DPERR_GENERIC.
    if (s->desc.max_players != 0 && s->members.size() >= s->desc.max_players)
      return DPERR_GENERIC;
    session_ = s;
  }
  opened_instance = session_->desc.instance;
  return DP_OK;
}

HResult FakeTransport::CreatePlayer(uint32_t* id, const std::string& short_name,
                                    std::shared_ptr<WaitableEvent> arrival) {
  std::lock_guard<std::mutex> lock(net_->mutex);
  // Each transport holds at most one local player; a local_id_ of 0 means none exists yet.
  if (!session_ || local_id_ != 0) return DPERR_CANTCREATEPLAYER;
  created_names.push_back(short_name);
  local_id_ = net_->next_id++;
  name_ = short_name;
  arrival_ = std::move(arrival);
  // Current members are told before this transport is appended, so the new player gets no create
  // message about itself.
  for (FakeTransport* m : session_->members)
    m->DeliverLocked(0, sysmsg::CreatePlayer(local_id_, short_name));
  session_->members.push_back(this);
  *id = local_id_;
  return DP_OK;
}

HResult FakeTransport::EnumPlayers(const std::function<bool(uint32_t, const std::string*)>& cb,
                                   uint32_t) {
  std::vector<std::pair<uint32_t, std::string>> list;
  {
    std::lock_guard<std::mutex> lock(net_->mutex);
    if (!session_) return DPERR_NOCONNECTION;
    for (FakeTransport* m : session_->members)
      if (m != this) list.emplace_back(m->local_id_, m->name_);
  }
  for (auto& [id, name] : list)
    if (!cb(id, name.empty() ? nullptr : &name)) break;
  return DP_OK;
}

HResult FakeTransport::Send(uint32_t from, uint32_t to, uint32_t flags, const void* data,
                            uint32_t size) {
  if (size > kMaxMessageSize) return DPERR_SENDTOOBIG;
  std::lock_guard<std::mutex> lock(net_->mutex);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Every call that passes the size check is recorded in sent, even when it then fails for lack of
  // a session or player.
  sent.push_back({from, to, flags, std::vector<uint8_t>(bytes, bytes + size)});
  if (!session_ || local_id_ == 0) return DPERR_NOCONNECTION;
  bool found = false;
  for (FakeTransport* m : session_->members) {
    if (m == this) continue;
    // A target of 0 broadcasts to all other members and returns DP_OK even when none exist;
    // sending to id 7 with no such member returns DPERR_INVALIDPLAYER.
    if (to == 0 || m->local_id_ == to) {
      m->DeliverLocked(local_id_, std::vector<uint8_t>(bytes, bytes + size));
      found = true;
    }
  }
  return found || to == 0 ? DP_OK : DPERR_INVALIDPLAYER;
}

HResult FakeTransport::Receive(uint32_t* from, uint32_t* to, uint32_t, void* buffer,
                               uint32_t* size) {
  std::lock_guard<std::mutex> lock(net_->mutex);
  if (inbox_.empty()) return DPERR_NOMESSAGES;
  Message& m = inbox_.front();
  const uint32_t need = static_cast<uint32_t>(m.data.size());
  // When the buffer is too small, size reports the needed length and the message stays queued, so
  // the caller can retry.
  if (*size < need || (need > 0 && !buffer)) {
    *size = need;
    return DPERR_BUFFERTOOSMALL;
  }
  if (need > 0) std::memcpy(buffer, m.data.data(), need);
  *size = need;
  *from = m.from;
  *to = local_id_;
  inbox_.pop_front();
  return DP_OK;
}

HResult FakeTransport::DestroyPlayer(uint32_t id) {
  std::lock_guard<std::mutex> lock(net_->mutex);
  if (id != local_id_ || local_id_ == 0) return DPERR_INVALIDPLAYER;
  LeaveLocked();
  return DP_OK;
}

HResult FakeTransport::Close() {
  std::lock_guard<std::mutex> lock(net_->mutex);
  LeaveLocked();
  session_.reset();
  bound_ = false;
  return DP_OK;
}

void FakeTransport::LeaveLocked() {
  if (!session_ || local_id_ == 0) return;
  auto& members = session_->members;
  // The front member is the host; because CreatePlayer appends, the earliest remaining joiner
  // takes over and gets DPSYS_HOST.
  const bool was_host = !members.empty() && members.front() == this;
  members.erase(std::remove(members.begin(), members.end(), this), members.end());
  for (FakeTransport* m : members) m->DeliverLocked(0, sysmsg::DestroyPlayer(local_id_));
  if (was_host && !members.empty()) members.front()->DeliverLocked(0, sysmsg::Plain(DPSYS_HOST));
  // An emptied session is removed from the network so later enumeration no longer finds it.
  if (members.empty()) {
    auto& all = net_->sessions;
    all.erase(std::remove(all.begin(), all.end(), session_), all.end());
  }
  local_id_ = 0;
}

void FakeTransport::DeliverLocked(uint32_t from, std::vector<uint8_t> bytes) {
  inbox_.push_back({from, std::move(bytes)});
  if (arrival_) arrival_->Set();
}

void FakeTransport::Inject(uint32_t from, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(net_->mutex);
  DeliverLocked(from, std::move(bytes));
}

void FakeTransport::InjectBatch(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages) {
  std::lock_guard<std::mutex> lock(net_->mutex);
  // The arrival event is signalled once, after the whole batch is queued.
  for (auto& [from, bytes] : messages) inbox_.push_back({from, std::move(bytes)});
  if (arrival_) arrival_->Set();
}

void FakeTransportFactory::EnumerateProviders(
    const std::function<bool(const Guid&, const std::string&)>& cb) {
  cb(DPSPGUID_TCPIP, "In-memory TCP/IP");
}

std::unique_ptr<Transport> FakeTransportFactory::CreateTransport() {
  // With fail_create set no transport is made; otherwise last keeps a raw pointer to the newest
  // one, which the caller owns.
  if (fail_create) return nullptr;
  auto t = std::make_unique<FakeTransport>(net_);
  last = t.get();
  return t;
}

}  // namespace kv::net
