/*
 * Wraps a Transport in a session layer. The provider name and the optional modem or TCP/IP
 * settings bind a transport, FindSessions lists the sessions, Open hosts or joins one and creates
 * the local player, and Close undoes all of it. Incoming data sets an event that a receive thread
 * waits on; the thread hands each arrival to the main-thread queue, where ReceivePass drains the
 * transport and turns player and system messages into the On... callbacks. Processing_ marks that
 * drain, so a Close reached from inside it parks the receive thread in EndingThreads_ and does not
 * join it there. Failures throw EDXPlayError, and a user cancel throws EAbort.
 */
#include "net/dxplay.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace kv::net {

namespace {

// The mutex guards the display, because one thread may set it while another reports an error.
std::mutex g_display_mutex;
ErrorDisplay g_display;

// Cap on the player name handed to the transport; the local player keeps the full name.
constexpr size_t kShortNameLimit = 1024;

// Replaces only the first %s: ("Provider '%s' not found", "x") gives "Provider 'x' not found". A
// pattern without %s comes back unchanged.
std::string Format1(const char* pattern, const std::string& value) {
  std::string text = pattern;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Thrown by FindSessions and OpenTransportSession when no transport is bound.
const char* const kNotConnected = "TDXPlay component is not connected now.";

}  // namespace

// Replaces the display for all later reports; an empty function brings back the stderr fallback.
void SetApplicationErrorDisplay(ErrorDisplay display) {
  std::lock_guard<std::mutex> lock(g_display_mutex);
  g_display = std::move(display);
}

// The display is copied under the lock and called outside it, so a display that sets a new display
// does not lock the non-recursive mutex twice.
void ShowApplicationError(const std::string& text) {
  ErrorDisplay display;
  {
    std::lock_guard<std::mutex> lock(g_display_mutex);
    display = g_display;
  }
  if (display) {
    display(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
}

// ---- players and lists ---------------------------------------------------

int TDXPlayPlayers::IndexOf(uint32_t id) const {
  // Linear search by ID that returns -1 when the ID is absent; Find turns that into an exception.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->ID == id) return static_cast<int>(i);
  return -1;
}

TDXPlayPlayer* TDXPlayPlayers::Find(uint32_t id) const {
  int i = IndexOf(id);
  if (i < 0) throw EDXPlayError("The player of specified ID is not found");
  return items_[static_cast<size_t>(i)].get();
}

// The list owns each player. A returned pointer stays valid while the vector grows, because only
// the unique_ptrs move.
TDXPlayPlayer* TDXPlayPlayers::Add() {
  items_.push_back(std::make_unique<TDXPlayPlayer>());
  return items_.back().get();
}

// Erasing destroys the player, so the caller's pointer dangles afterwards; a pointer not in the
// list is ignored.
void TDXPlayPlayers::Remove(TDXPlayPlayer* player) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->get() == player) {
      items_.erase(it);
      return;
    }
  }
}

int TGuidStringList::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

// Names and GUIDs sit in two parallel vectors, so index i matches in both; duplicate names are
// kept, and IndexOf finds the first.
void TGuidStringList::Add(const std::string& name, const Guid& guid) {
  names_.push_back(name);
  guids_.push_back(guid);
}

void TGuidStringList::Clear() {
  names_.clear();
  guids_.clear();
}

// ---- the layer -----------------------------------------------------------

TCustomDXPlay::TCustomDXPlay(TransportFactory* factory, MainThreadQueue* queue)
    : factory_(factory ? factory : &DefaultTransportFactory()),
      queue_(queue ? queue : &MainThreadQueue::Instance()),
      GUID_(GuidToString(Guid{})),
      RecvGroup_(std::make_shared<WaitGroup>()) {}

// Close may run OnClose, and any exception from it is swallowed here. Clearing EndingThreads_ then
// destroys the parked receive threads, and each destructor stops and joins its thread.
TCustomDXPlay::~TCustomDXPlay() {
  try {
    Close();
  } catch (...) {
    // A failing close handler must not escape a destructor.
  }
  EndingThreads_.clear();
}

// Built on first use and cached for the object's life; the callback returns true to keep the
// enumeration going.
const TGuidStringList& TCustomDXPlay::Providers() {
  if (!Providers_) {
    auto list = std::make_unique<TGuidStringList>();
    // An exception here drops the list and passes on.
    factory_->EnumerateProviders([&](const Guid& guid, const std::string& name) {
      list->Add(name, guid);
      return true;
    });
    Providers_ = std::move(list);
  }
  return *Providers_;
}

// Any open session ends first, and an empty name leaves the object unbound. A failed bind clears
// the name again, so a failing call leaves no provider name behind.
void TCustomDXPlay::SetProvider(const std::string& name) {
  Close();
  ProviderName_ = name;
  if (ProviderName_.empty()) return;
  try {
    BindTransport();
  } catch (...) {
    ProviderName_.clear();
    throw;
  }
}

void TCustomDXPlay::BindTransport() {
  const TGuidStringList& providers = Providers();
  int index = providers.IndexOf(ProviderName_);
  if (index < 0) throw EDXPlayError(Format1("Provider '%s' not found", ProviderName_));
  const Guid provider = providers.Guids(index);
  const std::string init_error = Format1("%s cannot be initialized", "DirectPlay");

  // The address starts with the provider GUID bytes. Modem or TCP/IP elements are added only when
  // that provider is chosen and its settings are enabled, and string elements carry a trailing
  // zero byte.
  std::vector<AddressElement> address;
  auto bytes = provider.Bytes();
  address.push_back({DPAID_ServiceProvider, {bytes.begin(), bytes.end()}});
  auto with_nul = [](const std::string& s) {
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
  };
  if (provider == DPSPGUID_MODEM && ModemSetting_.Enabled) {
    if (!ModemSetting_.ModemName.empty())
      address.push_back({DPAID_Modem, with_nul(ModemSetting_.ModemName)});
    if (!ModemSetting_.PhoneNumber.empty())
      address.push_back({DPAID_Phone, with_nul(ModemSetting_.PhoneNumber)});
  } else if (provider == DPSPGUID_TCPIP && TCPIPSetting_.Enabled) {
    if (!TCPIPSetting_.HostName.empty())
      address.push_back({DPAID_INet, with_nul(TCPIPSetting_.HostName)});
    // Port 0 adds no element. Any other port goes in as two bytes, low byte first: 1234 (0x04D2)
    // gives 0xD2, 0x04.
    if (TCPIPSetting_.Port != 0)
      address.push_back({DPAID_INetPort,
                         {static_cast<uint8_t>(TCPIPSetting_.Port),
                          static_cast<uint8_t>(TCPIPSetting_.Port >> 8)}});
  }

  std::unique_ptr<Transport> transport = factory_->CreateTransport();
  if (!transport) throw EDXPlayError(init_error);
  // The transport gets a callback that reads the current TCP/IP settings each time it runs, not a
  // copy taken now.
  auto live = [this] {
    TransportSettings s;
    s.enabled = TCPIPSetting_.Enabled;
    s.host_name = TCPIPSetting_.HostName;
    s.port = TCPIPSetting_.Port;
    return s;
  };
  // Transport_ is assigned only after a successful initialisation; on failure the new transport is
  // destroyed and Transport_ is left as it was.
  if (transport->InitializeConnection(address, live) != DP_OK) throw EDXPlayError(init_error);
  Transport_ = std::move(transport);
}

// Stores the GUID as canonical text. An empty value restores the constructor's default, and text
// that fails to parse throws the system message while GUID_ keeps its old value.
void TCustomDXPlay::SetGUID(const std::string& value) {
  if (value == GUID_) return;
  if (value.empty()) {
    GUID_ = GuidToString(Guid{});
    return;
  }
  Guid parsed;
  int32_t code = ParseGuid(value, &parsed);
  if (code != 0) throw EDXPlayError(SysErrorMessage(code));
  GUID_ = GuidToString(parsed);
}

Guid TCustomDXPlay::ApplicationGuid() const {
  Guid g;
  ParseGuid(GUID_, &g);  // GUID_ always holds a canonical text
  return g;
}

void TCustomDXPlay::ClearSessions() { Sessions_.Clear(); }

// The list and SessionsRead_ are reset first, so a failed or cancelled search leaves an empty list
// that Sessions() tries to refill on its next call. The callback ends the enumeration on the
// time-out flag and otherwise adds each session by name and instance GUID. A cancel throws; any
// other result is returned, not thrown.
int32_t TCustomDXPlay::FindSessions() {
  if (!Transport_) throw EDXPlayError(kNotConnected);
  ClearSessions();
  SessionsRead_ = false;
  SessionDesc desc;
  desc.application = ApplicationGuid();
  HResult result = Transport_->EnumSessions(
      desc, DPENUMSESSIONS_AVAILABLE, [this](const SessionDesc* found, uint32_t flags) {
        if (flags & DPESC_TIMEDOUT) return false;
        if (found) Sessions_.Add(found->name, found->instance);
        return true;
      });
  if (result == DPERR_USERCANCEL) throw EAbort();
  if (result == DP_OK) SessionsRead_ = true;
  return result;
}

// Searches on first use; if that search fails, the empty list is returned.
const TGuidStringList& TCustomDXPlay::Sessions() {
  if (!SessionsRead_) FindSessions();
  return Sessions_;
}

// A cancelled transport open becomes EAbort before any player is created.
void TCustomDXPlay::Open(bool newSession, const std::string& sessionName,
                         const std::string& playerName) {
  if (!OpenTransportSession(newSession, sessionName, playerName)) throw EAbort();
  StartLocalPlayer(playerName);
}

bool TCustomDXPlay::OpenTransportSession(bool newSession, const std::string& sessionName,
                                         const std::string& playerName) {
  if (!Transport_) throw EDXPlayError(kNotConnected);
  if (sessionName.empty()) throw EDXPlayError("Session name is not specified");
  if (playerName.empty()) throw EDXPlayError("Player name is not specified");
  SessionDesc desc;
  uint32_t flags;
  if (newSession) {
    desc.flags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
    desc.name = sessionName;
    desc.application = ApplicationGuid();
    // A negative MaxPlayers is sent as 0.
    desc.max_players = static_cast<uint32_t>(MaxPlayers < 0 ? 0 : MaxPlayers);
    flags = DPOPEN_CREATE;
  } else {
    // A join needs the instance GUID, so the name must match a session from the last successful
    // search, or from a fresh search if none has succeeded yet.
    const TGuidStringList& sessions = Sessions();
    int index = sessions.IndexOf(sessionName);
    if (index < 0) throw EDXPlayError(Format1("Session '%s' not found", sessionName));
    desc.instance = sessions.Guids(index);
    desc.application = ApplicationGuid();
    flags = DPOPEN_JOIN;
  }
  HResult result = Transport_->Open(desc, flags);
  if (result == DPERR_USERCANCEL) return false;
  if (result != DP_OK) throw EDXPlayError(Format1("Session %s cannot be opened", sessionName));
  SessionName_ = sessionName;
  return true;
}

// Opened_ is set before the work, so the Close in the handler resets it; any failure below closes
// the whole session and rethrows.
void TCustomDXPlay::StartLocalPlayer(const std::string& playerName) {
  if (Opened_) Close();
  Opened_ = true;
  try {
    // The transport gets at most kShortNameLimit characters: a 1500-character name is passed as
    // its first 1024.
    const std::string shortName = playerName.substr(0, kShortNameLimit);
    RecvEvent_[0] = std::make_shared<WaitableEvent>(RecvGroup_);
    LocalSessionPlayer_ = Players_.Add();
    LocalSessionPlayer_->Remote = false;
    LocalSessionPlayer_->Name = playerName;
    // Open on an object whose session was already open has closed (and
    // unbound) it above: there is no transport to create the player with.
    uint32_t id = 0;
    if (!Transport_ || Transport_->CreatePlayer(&id, shortName, RecvEvent_[0]) != DP_OK)
      throw EDXPlayError(Format1("%s cannot be opened", SessionName_));
    LocalSessionPlayer_->ID = id;
    // Adds each remote player already in the session from the transport's list.
    Transport_->EnumPlayers(
        [this](uint32_t pid, const std::string* name) {
          TDXPlayPlayer* p = Players_.Add();
          p->ID = pid;
          p->Remote = true;
          if (name) p->Name = *name;
          return true;
        },
        DPENUMPLAYERS_REMOTE);
    // A list that holds only the local player means no one else was in the session.
    IsHost_ = Players_.Count() == 1;
    // Set before the callbacks, so a throwing OnOpen or OnAddPlayer still gets its OnClose through
    // the Close in the handler.
    OpenReported_ = true;
    NotifyOpen();
    NotifyAddPlayer(LocalSessionPlayer_);
    // Outside receive processing, threads parked by an earlier Close are joined here before the
    // new thread starts.
    if (!Processing_) EndingThreads_.clear();
    RecvThread_ = std::make_unique<TDXPlayRecvThread>(this);
    RecvThread_->Start();
  } catch (...) {
    Close();
    throw;
  }
}

// OpenReported_ is cleared before OnClose, so OnClose runs once per reported open. If OnClose
// throws, CloseRest still runs before the exception passes on.
void TCustomDXPlay::Close() {
  Opened_ = false;
  SessionsRead_ = false;
  if (OpenReported_) {
    OpenReported_ = false;
    try {
      NotifyClose();
    } catch (...) {
      CloseRest();
      throw;
    }
  }
  CloseRest();
}

void TCustomDXPlay::CloseRest() {
  if (Transport_) {
    // The local player is destroyed in the transport before the transport closes.
    if (LocalSessionPlayer_) Transport_->DestroyPlayer(LocalSessionPlayer_->ID);
    Transport_->Close();
  }
  ProviderName_.clear();
  SessionName_.clear();
  AsyncSupported_ = false;
  ClearSessions();
  Transport_.reset();
  AsyncSupported_ = Transport_ && (Transport_->GetCaps() & DPCAPS_ASYNCSUPPORTED) != 0;
  if (RecvThread_) {
    if (Processing_) {
      // Reached from inside the receive processing (session lost): the thread
      // ends once the processing returns; it is joined later.
      RecvThread_->SignalStop();
      EndingThreads_.push_back(std::move(RecvThread_));
    } else {
      RecvThread_.reset();
    }
  }
  if (!Processing_) EndingThreads_.clear();
  // Clearing the list destroys every player, so pointers passed to callbacks are invalid after
  // Close.
  RecvEvent_[0].reset();
  Players_.Clear();
  LocalSessionPlayer_ = nullptr;
}

void TCustomDXPlay::SendMessage(uint32_t toID, const void* data, bool guaranteed,
                                int32_t dataSize) {
  // Sends while no session is open are dropped without error. Fewer than 4 bytes is rejected,
  // matching ReceivePass, which skips shorter data.
  if (!Opened_) return;
  if (dataSize < 4) throw EDXPlayError("The message form is illegal");
  // A message to oneself skips the transport and reaches OnMessage during this call.
  if (toID == LocalSessionPlayer_->ID) {
    NotifyMessage(LocalSessionPlayer_, data, dataSize);
    return;
  }
  HResult result = Transport_->Send(LocalSessionPlayer_->ID, toID,
                                    guaranteed ? DPSEND_GUARANTEED : 0, data,
                                    static_cast<uint32_t>(dataSize));
  // Other send failures are lost silently; a message the transport can never
  // carry is a fault of the caller and is not dropped without a word.
  if (result == DPERR_SENDTOOBIG)
    throw EDXPlayError("The message is too large (" + std::to_string(dataSize) +
                       " bytes, at most " + std::to_string(kMaxMessageSize) + ")");
}

// Processing_ brackets the drain so that a Close triggered from a callback defers ending the
// receive thread. EAbort is swallowed, and any other std::exception goes to the error display.
void TCustomDXPlay::ReceiveMessages() {
  Processing_ = true;
  try {
    ReceivePass();
  } catch (const EAbort&) {
    // silent
  } catch (const std::exception& e) {
    ShowApplicationError(e.what());
  }
  Processing_ = false;
}

// Drains queued messages until Receive returns anything but OK, or until a callback's Close has
// reset Transport_. The buffer starts empty and grows only when the transport reports it too
// small, then keeps that size for later messages.
void TCustomDXPlay::ReceivePass() {
  std::vector<uint8_t> buffer;
  while (Transport_) {
    uint32_t from = 0, to = 0;
    uint32_t size = static_cast<uint32_t>(buffer.size());
    HResult result = Transport_->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
    if (result == DPERR_BUFFERTOOSMALL) {
      buffer.resize(size);
      result = Transport_->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
    }
    if (result != DP_OK) break;
    if (size < 4) continue;
    const uint8_t* data = buffer.data();
    // A nonzero sender means a player message. Find throws for an unknown sender, which ends the
    // pass and reaches the error display through ReceiveMessages.
    if (from != 0) {
      NotifyMessage(Players_.Find(from), data, static_cast<int32_t>(size));
      continue;
    }
    // Sender 0 means a system message whose first 4 bytes, little-endian, give the type. field
    // reads past the end as 0: in a 6-byte message, any field at offset 4 or later reads as 0.
    const uint32_t type = sysmsg::ReadU32(data, 0);
    auto field = [&](size_t offset) -> uint32_t {
      return offset + 4 <= size ? sysmsg::ReadU32(data, offset) : 0;
    };
    switch (type) {
      case DPSYS_CREATEPLAYERORGROUP: {
        uint32_t id = field(sysmsg::kPlayerId);
        if (LocalSessionPlayer_ && id == LocalSessionPlayer_->ID) break;
        // A player who arrived while this machine was joining is both in the
        // list it learned and in this news: it is listed once.
        if (Players_.IndexOf(id) >= 0) break;
        TDXPlayPlayer* p = Players_.Add();
        p->ID = id;
        p->Remote = true;
        uint32_t len = field(sysmsg::kNameLength);
        // The name is taken only when its stated length fits inside the message; otherwise the
        // player stays nameless.
        if (len > 0 && sysmsg::kName + len <= size)
          p->Name.assign(reinterpret_cast<const char*>(data + sysmsg::kName), len);
        NotifyAddPlayer(p);
        break;
      }
      case DPSYS_DESTROYPLAYERORGROUP: {
        uint32_t id = field(sysmsg::kPlayerId);
        // The local player and unknown IDs are ignored. OnDeletePlayer runs before Remove destroys
        // the player, so the callback can still read it.
        if (LocalSessionPlayer_ && id == LocalSessionPlayer_->ID) break;
        int index = Players_.IndexOf(id);
        if (index < 0) break;
        TDXPlayPlayer* p = Players_.Items(index);
        NotifyDeletePlayer(p);
        Players_.Remove(p);
        break;
      }
      case DPSYS_SESSIONLOST:
        NotifySessionLost();
        // This Close runs inside the receive processing, so the thread is parked, not joined. The
        // loop then ends because Transport_ is gone.
        Close();
        break;
      case DPSYS_HOST:
        IsHost_ = true;
        break;
      case DPSYS_SENDCOMPLETE: {
        // Only this machine's own sends are reported. Result 0 maps to Completed, DPERR_ABORTED to
        // Aborted and any other code to Failed.
        if (!LocalSessionPlayer_ || field(sysmsg::kSendFrom) != LocalSessionPlayer_->ID) break;
        uint32_t code = field(sysmsg::kSendResult);
        TDXPlaySendCompleteResult r =
            code == 0 ? TDXPlaySendCompleteResult::Completed
            : static_cast<HResult>(code) == DPERR_ABORTED ? TDXPlaySendCompleteResult::Aborted
                                                          : TDXPlaySendCompleteResult::Failed;
        NotifySendComplete(field(sysmsg::kSendMessageId), r,
                           static_cast<int32_t>(field(sysmsg::kSendTime)));
        break;
      }
      default:
        break;
    }
  }
}

void TCustomDXPlay::NotifyAddPlayer(TDXPlayPlayer* Player) {
  if (OnAddPlayer) OnAddPlayer(this, Player);
}
void TCustomDXPlay::NotifyClose() {
  if (OnClose) OnClose(this);
}
void TCustomDXPlay::NotifyDeletePlayer(TDXPlayPlayer* Player) {
  if (OnDeletePlayer) OnDeletePlayer(this, Player);
}
void TCustomDXPlay::NotifyMessage(TDXPlayPlayer* From, const void* Data, int32_t DataSize) {
  if (OnMessage) OnMessage(this, From, Data, DataSize);
}
void TCustomDXPlay::NotifyOpen() {
  if (OnOpen) OnOpen(this);
}
void TCustomDXPlay::NotifySessionLost() {
  if (OnSessionLost) OnSessionLost(this);
}
void TCustomDXPlay::NotifySendComplete(uint32_t MessageID, TDXPlaySendCompleteResult Result,
                                       int32_t SendTime) {
  if (OnSendComplete) OnSendComplete(this, MessageID, Result, SendTime);
}

// ---- receive thread ------------------------------------------------------

TDXPlayRecvThread::TDXPlayRecvThread(TCustomDXPlay* layer)
    : layer_(layer),
      arrival_(layer->RecvEvent_[0]),
      stop_(std::make_shared<WaitableEvent>(layer->RecvGroup_)),
      queue_(layer->queue_) {}

// The thread uses this object, so the destructor below must end it before the members go.
void TDXPlayRecvThread::Start() { thread_ = std::thread([this] { Run(); }); }

// Each arrival signal runs one ReceiveMessages on the main thread, and this thread waits for it
// before waiting again; any other wake-up, the stop event, ends the loop. finished_ is set under
// the group mutex so the destructor's timed wait sees it.
void TDXPlayRecvThread::Run() {
  for (;;) {
    if (WaitableEvent::WaitAny(*arrival_, *stop_) != 0) break;
    TCustomDXPlay* layer = layer_;
    queue_->RunAndWait([layer] { layer->ReceiveMessages(); }, layer_);
  }
  {
    std::lock_guard<std::mutex> lock(stop_->group()->mutex);
    finished_ = true;
  }
  stop_->group()->cv.notify_all();
}

TDXPlayRecvThread::~TDXPlayRecvThread() {
  // A thread that was never started has nothing to stop.
  if (!thread_.joinable()) return;
  stop_->Set();
  // The thread may be blocked handing work to the main thread, which is this
  // thread: keep releasing its hand-over until it has ended.
  for (;;) {
    // CancelWaiting releases a pending RunAndWait for this layer. The 2 ms timed wait repeats that
    // until Run sets finished_, in case the thread queued new work after the last release.
    queue_->CancelWaiting(layer_);
    std::unique_lock<std::mutex> lock(stop_->group()->mutex);
    if (stop_->group()->cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return finished_; }))
      break;
  }
  thread_.join();
}

// ---- sysmsg helpers ------------------------------------------------------

namespace sysmsg {

namespace {
void PutU32(std::vector<uint8_t>& v, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) v[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

// Little-endian: bytes 01 02 00 00 read as 0x0201 (513). The caller must have 4 bytes from offset
// o.
uint32_t ReadU32(const uint8_t* d, size_t o) {
  return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 |
         uint32_t(d[o + 3]) << 24;
}

// Builds a system message in the layout ReceivePass parses: type at 0, player ID at kPlayerId,
// name length at kNameLength, and the name bytes at kName with no trailing zero.
std::vector<uint8_t> CreatePlayer(uint32_t id, const std::string& name) {
  std::vector<uint8_t> v(kName + name.size(), 0);
  PutU32(v, 0, DPSYS_CREATEPLAYERORGROUP);
  PutU32(v, kPlayerId, id);
  PutU32(v, kNameLength, static_cast<uint32_t>(name.size()));
  std::memcpy(v.data() + kName, name.data(), name.size());
  return v;
}

// Just long enough for the type and the player ID.
std::vector<uint8_t> DestroyPlayer(uint32_t id) {
  std::vector<uint8_t> v(kPlayerId + 4, 0);
  PutU32(v, 0, DPSYS_DESTROYPLAYERORGROUP);
  PutU32(v, kPlayerId, id);
  return v;
}

// A 4-byte message that holds only the type, which is all ReceivePass reads for DPSYS_SESSIONLOST
// or DPSYS_HOST.
std::vector<uint8_t> Plain(uint32_t type) {
  std::vector<uint8_t> v(4, 0);
  PutU32(v, 0, type);
  return v;
}

}  // namespace sysmsg

}  // namespace kv::net
