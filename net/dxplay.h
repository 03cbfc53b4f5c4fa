#pragma once
// The session layer: the one component through which the game talks to other
// machines. It binds a transport to the TCP/IP provider, searches a host for
// sessions of the game, opens (creates or joins) a session together with the
// local player, keeps the list of players in step with the transport, sends,
// and runs a receive thread that hands every arrival to the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/guid.h"
#include "net/transport.h"
#include "net/wait_event.h"
#include "platform/main_queue.h"

namespace kv::net {

class EDXPlayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A silent abort: the user cancelled; nothing is shown.
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

// The application's error display. Errors raised while arrivals are handled
// end up here. Default: the text goes to stderr.
using ErrorDisplay = std::function<void(const std::string& text)>;
void SetApplicationErrorDisplay(ErrorDisplay display);  // empty = default
void ShowApplicationError(const std::string& text);

struct TDXPlayPlayer {
  uint32_t ID = 0;
  std::string Name;
  bool Remote = false;
  void* UserData = nullptr;
};

class TDXPlayPlayers {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TDXPlayPlayer* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  TDXPlayPlayer* operator[](int index) const { return Items(index); }
  int IndexOf(uint32_t id) const;
  TDXPlayPlayer* Find(uint32_t id) const;  // EDXPlayError when unknown
  void Clear() { items_.clear(); }
  TDXPlayPlayer* Add();
  void Remove(TDXPlayPlayer* player);  // frees it

 private:
  std::vector<std::unique_ptr<TDXPlayPlayer>> items_;
};

// Names, each with a 16-byte identifier (providers, sessions).
class TGuidStringList {
 public:
  int Count() const { return static_cast<int>(names_.size()); }
  const std::string& Strings(int index) const { return names_.at(static_cast<size_t>(index)); }
  const Guid& Guids(int index) const { return guids_.at(static_cast<size_t>(index)); }
  int IndexOf(const std::string& name) const;  // first exact match, else -1
  void Add(const std::string& name, const Guid& guid);
  void Clear();

 private:
  std::vector<std::string> names_;
  std::vector<Guid> guids_;
};

struct TDXPlayTCPIPSetting {
  bool Enabled = false;
  std::string HostName;
  uint16_t Port = 0;
};

struct TDXPlayModemSetting {
  bool Enabled = false;
  std::string PhoneNumber;
  std::string ModemName;
};

enum class TDXPlaySendCompleteResult { Completed = 0, Aborted = 1, Failed = 2 };

class TCustomDXPlay;
using TDXPlayEvent = std::function<void(TCustomDXPlay* Sender, TDXPlayPlayer* Player)>;
using TDXPlayMessageEvent =
    std::function<void(TCustomDXPlay* Sender, TDXPlayPlayer* From, const void* Data, int32_t DataSize)>;
using TDXPlaySendCompleteEvent = std::function<void(
    TCustomDXPlay* Sender, uint32_t MessageID, TDXPlaySendCompleteResult Result, int32_t SendTime)>;
using TNotifyEvent = std::function<void(TCustomDXPlay* Sender)>;

class TDXPlayRecvThread;

class TCustomDXPlay {
 public:
  // `factory` makes the transport (default: the ENet one); `queue` is the
  // main thread's work queue (default: the process's one).
  explicit TCustomDXPlay(TransportFactory* factory = nullptr, MainThreadQueue* queue = nullptr);
  virtual ~TCustomDXPlay();
  TCustomDXPlay(const TCustomDXPlay&) = delete;
  TCustomDXPlay& operator=(const TCustomDXPlay&) = delete;

  const TGuidStringList& Providers();
  void SetProvider(const std::string& name);
  const std::string& ProviderName() const { return ProviderName_; }

  const std::string& GUID() const { return GUID_; }
  void SetGUID(const std::string& value);

  int32_t FindSessions();
  const TGuidStringList& Sessions();

  void Open(bool newSession, const std::string& sessionName, const std::string& playerName);
  void Close();
  void SendMessage(uint32_t toID, const void* data, bool guaranteed, int32_t dataSize);

  bool IsHost() const { return IsHost_; }
  TDXPlayPlayer* LocalSessionPlayer() const { return LocalSessionPlayer_; }
  TDXPlayPlayers& Players() { return Players_; }
  bool Opened() const { return Opened_; }
  const std::string& SessionName() const { return SessionName_; }
  bool AsyncSupported() const { return AsyncSupported_; }

  int32_t MaxPlayers = 0;
  bool Async = false;
  TDXPlayModemSetting& ModemSetting() { return ModemSetting_; }
  TDXPlayTCPIPSetting& TCPIPSetting() { return TCPIPSetting_; }

  TDXPlayEvent OnAddPlayer;
  TNotifyEvent OnClose;
  TDXPlayEvent OnDeletePlayer;
  TDXPlayMessageEvent OnMessage;
  TNotifyEvent OnOpen;
  TDXPlaySendCompleteEvent OnSendComplete;
  TNotifyEvent OnSessionLost;

 protected:
  virtual void NotifyAddPlayer(TDXPlayPlayer* Player);
  virtual void NotifyClose();
  virtual void NotifyDeletePlayer(TDXPlayPlayer* Player);
  virtual void NotifyMessage(TDXPlayPlayer* From, const void* Data, int32_t DataSize);
  virtual void NotifyOpen();
  virtual void NotifySessionLost();
  virtual void NotifySendComplete(uint32_t MessageID, TDXPlaySendCompleteResult Result,
                                  int32_t SendTime);

 private:
  friend class TDXPlayRecvThread;

  void BindTransport();
  bool OpenTransportSession(bool newSession, const std::string& sessionName,
                            const std::string& playerName);
  void StartLocalPlayer(const std::string& playerName);
  void CloseRest();
  void ReceiveMessages();
  void ReceivePass();
  void ClearSessions();
  Guid ApplicationGuid() const;

  TransportFactory* factory_;
  MainThreadQueue* queue_;

  std::unique_ptr<Transport> Transport_;
  std::string GUID_;
  bool IsHost_ = false;
  TDXPlayPlayer* LocalSessionPlayer_ = nullptr;
  TDXPlayPlayers Players_;
  bool OpenReported_ = false;
  bool Opened_ = false;
  std::shared_ptr<WaitGroup> RecvGroup_;
  std::shared_ptr<WaitableEvent> RecvEvent_[2];
  std::unique_ptr<TDXPlayRecvThread> RecvThread_;
  // A thread that ends by itself after a Close from inside the receive
  // processing; joined at the next chance outside the processing.
  std::vector<std::unique_ptr<TDXPlayRecvThread>> EndingThreads_;
  bool Processing_ = false;
  std::string ProviderName_;
  std::unique_ptr<TGuidStringList> Providers_;
  std::string SessionName_;
  TGuidStringList Sessions_;
  bool SessionsRead_ = false;
  TDXPlayModemSetting ModemSetting_;
  TDXPlayTCPIPSetting TCPIPSetting_;
  bool AsyncSupported_ = false;
};

class TDXPlay : public TCustomDXPlay {
 public:
  using TCustomDXPlay::TCustomDXPlay;
};

// The receive thread: waits for the arrival event or its stop event, and on
// arrival has the main thread drain the transport, blocking until it has.
class TDXPlayRecvThread {
 public:
  explicit TDXPlayRecvThread(TCustomDXPlay* layer);
  ~TDXPlayRecvThread();  // stops the thread and waits for it
  void Start();
  void SignalStop() { stop_->Set(); }

 private:
  void Run();

  TCustomDXPlay* layer_;
  std::shared_ptr<WaitableEvent> arrival_;
  std::shared_ptr<WaitableEvent> stop_;
  MainThreadQueue* queue_;
  bool finished_ = false;  // guarded by the wait group's mutex
  std::thread thread_;
};

// The transport factory of the real network (ENet).
TransportFactory& DefaultTransportFactory();

}  // namespace kv::net
