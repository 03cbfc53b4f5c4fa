#pragma once
// The real network transport: sessions over UDP with ENet.
#include <memory>

#include "net/transport.h"

namespace kv::net {

// The default port sessions are hosted on and searched at.
inline constexpr uint16_t kDefaultPort = 4000;

class EnetTransportFactory : public TransportFactory {
 public:
  // One provider: DPSPGUID_TCPIP, named kTcpIpProviderName.
  void EnumerateProviders(
      const std::function<bool(const Guid&, const std::string&)>& cb) override;
  std::unique_ptr<Transport> CreateTransport() override;
};

inline constexpr const char* kTcpIpProviderName = "TCP/IP Connection (UDP)";

// "host", "host:port" or "" (this machine). Fills host (empty = 127.0.0.1)
// and port (0 when none was written). False when the port is not a number
// in 1..65535.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port);

// Keeps ENet initialised while alive; counted across the process.
class EnetLibrary {
 public:
  EnetLibrary();
  ~EnetLibrary();
  EnetLibrary(const EnetLibrary&) = delete;
  EnetLibrary& operator=(const EnetLibrary&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace kv::net
