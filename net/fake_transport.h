#pragma once
// An in-memory transport for tests of the session layer: every "machine" is a
// FakeTransport of one FakeNetwork in this process. Delivery is immediate and
// lossless. Tests can also queue raw messages and inspect what was sent.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/transport.h"

namespace kv::net {

class FakeTransport;

class FakeNetwork {
 public:
  struct Session {
    SessionDesc desc;
    std::vector<FakeTransport*> members;  // in order of joining; [0] hosts
  };

  // Adds a session hosted by nobody, as if found on the wire.
  Guid AddSession(const std::string& name, const Guid& application);

  std::mutex mutex;
  std::vector<std::shared_ptr<Session>> sessions;
  uint32_t next_id = 0x1000;
};

class FakeTransport : public Transport {
 public:
  explicit FakeTransport(FakeNetwork* net) : net_(net) {}
  ~FakeTransport() override;

  HResult InitializeConnection(const std::vector<AddressElement>& address,
                               std::function<TransportSettings()> live) override;
  uint32_t GetCaps() override { return 0; }
  HResult EnumSessions(const SessionDesc& desc, uint32_t flags,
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

  // Test hooks.
  void Inject(uint32_t from, std::vector<uint8_t> bytes);  // queue and signal
  // Queues several messages under one arrival signal.
  void InjectBatch(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages);
  struct Sent {
    uint32_t from, to, flags;
    std::vector<uint8_t> data;
  };
  std::vector<Sent> sent;                     // every Send call
  std::vector<std::string> created_names;     // short names given to CreatePlayer
  std::vector<AddressElement> bound_address;  // from InitializeConnection
  Guid opened_instance;                       // the session of the last Open
  HResult open_result = DP_OK;                // forced result of Open when not 0
  uint32_t local_id() const { return local_id_; }

 private:
  struct Message {
    uint32_t from;
    std::vector<uint8_t> data;
  };
  void DeliverLocked(uint32_t from, std::vector<uint8_t> bytes);  // net_->mutex held
  void LeaveLocked();

  FakeNetwork* net_;
  std::shared_ptr<FakeNetwork::Session> session_;
  uint32_t local_id_ = 0;
  std::string name_;
  std::shared_ptr<WaitableEvent> arrival_;
  std::deque<Message> inbox_;
  bool bound_ = false;
};

class FakeTransportFactory : public TransportFactory {
 public:
  explicit FakeTransportFactory(FakeNetwork* net) : net_(net) {}
  void EnumerateProviders(
      const std::function<bool(const Guid&, const std::string&)>& cb) override;
  std::unique_ptr<Transport> CreateTransport() override;

  FakeTransport* last = nullptr;  // the most recent transport made
  bool fail_create = false;

 private:
  FakeNetwork* net_;
};

}  // namespace kv::net
