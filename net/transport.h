#pragma once
// The network transport under the session layer: the handful of operations
// the layer needs to find, open and use a session. Result codes are 32-bit,
// 0 = success. Implemented on ENet (enet_transport.h) and, for tests, in
// memory (fake_transport.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/guid.h"
#include "net/wait_event.h"

namespace kv::net {

using HResult = int32_t;

inline constexpr HResult DP_OK = 0;
inline constexpr HResult DPERR_GENERIC = static_cast<HResult>(0x80004005);
inline constexpr HResult DPERR_INVALIDPARAMS = static_cast<HResult>(0x80070057);
inline constexpr HResult DPERR_BUFFERTOOSMALL = static_cast<HResult>(0x8877001E);
inline constexpr HResult DPERR_NOCONNECTION = static_cast<HResult>(0x887700AA);
inline constexpr HResult DPERR_NOMESSAGES = static_cast<HResult>(0x887700BE);
inline constexpr HResult DPERR_INVALIDPLAYER = static_cast<HResult>(0x88770096);
inline constexpr HResult DPERR_CANTCREATEPLAYER = static_cast<HResult>(0x8877003C);
inline constexpr HResult DPERR_USERCANCEL = static_cast<HResult>(0x88770118);
inline constexpr HResult DPERR_UNINITIALIZED = static_cast<HResult>(0x88770140);
inline constexpr HResult DPERR_CONNECTIONLOST = static_cast<HResult>(0x88770168);
inline constexpr HResult DPERR_ABORTED = static_cast<HResult>(0x887701A4);
inline constexpr HResult DPERR_SENDTOOBIG = static_cast<HResult>(0x887700E6);

// Provider and address element identifiers.
inline constexpr Guid DPSPGUID_TCPIP{0x36E95EE0, 0x8577, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}};
inline constexpr Guid DPSPGUID_MODEM{0x44EAA760, 0xCB68, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
inline constexpr Guid DPAID_ServiceProvider{0x07D916C0, 0xE0AF, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
inline constexpr Guid DPAID_INet{0xC4A54DA0, 0xE0AF, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
inline constexpr Guid DPAID_INetPort{0xE4524541, 0x8EA5, 0x11D1, {0x8A, 0x96, 0x00, 0x60, 0x97, 0xB0, 0x14, 0x11}};
inline constexpr Guid DPAID_Modem{0xF6DCC200, 0xA2FE, 0x11D0, {0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
inline constexpr Guid DPAID_Phone{0x78EC89A0, 0xE0AF, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};

// Flags.
inline constexpr uint32_t DPSESSION_MIGRATEHOST = 0x04;
inline constexpr uint32_t DPSESSION_KEEPALIVE = 0x40;
inline constexpr uint32_t DPOPEN_JOIN = 1;
inline constexpr uint32_t DPOPEN_CREATE = 2;
inline constexpr uint32_t DPENUMSESSIONS_AVAILABLE = 1;
inline constexpr uint32_t DPESC_TIMEDOUT = 1;
inline constexpr uint32_t DPENUMPLAYERS_REMOTE = 0x10;
inline constexpr uint32_t DPSEND_GUARANTEED = 1;
inline constexpr uint32_t DPRECEIVE_ALL = 1;
inline constexpr uint32_t DPCAPS_ASYNCSUPPORTED = 0x00010000;

// System messages (sender 0). Every system message starts with its type as a
// little-endian uint32 at byte 0; the fields below are at fixed offsets.
inline constexpr uint32_t DPSYS_CREATEPLAYERORGROUP = 3;
inline constexpr uint32_t DPSYS_DESTROYPLAYERORGROUP = 5;
inline constexpr uint32_t DPSYS_SESSIONLOST = 0x31;
inline constexpr uint32_t DPSYS_HOST = 0x101;
inline constexpr uint32_t DPSYS_SENDCOMPLETE = 0x10D;

// Layout of the system messages our transports produce:
//   CREATEPLAYERORGROUP: type@0, player id@8, short-name length@32 (0 = none),
//                        short-name bytes from @36
//   DESTROYPLAYERORGROUP: type@0, player id@8
//   SESSIONLOST, HOST: type@0 (4 bytes)
//   SENDCOMPLETE: type@0, sending player@4, message id@28, result@32,
//                 send time@36 (40 bytes)
namespace sysmsg {
inline constexpr size_t kPlayerId = 8;
inline constexpr size_t kNameLength = 32;
inline constexpr size_t kName = 36;
inline constexpr size_t kSendFrom = 4;
inline constexpr size_t kSendMessageId = 28;
inline constexpr size_t kSendResult = 32;
inline constexpr size_t kSendTime = 36;
inline constexpr size_t kSendCompleteSize = 40;

std::vector<uint8_t> CreatePlayer(uint32_t id, const std::string& name);
std::vector<uint8_t> DestroyPlayer(uint32_t id);
std::vector<uint8_t> Plain(uint32_t type);
uint32_t ReadU32(const uint8_t* data, size_t offset);
}  // namespace sysmsg

// The largest message the transports carry. Larger sends are refused with
// DPERR_SENDTOOBIG, never cut.
inline constexpr uint32_t kMaxMessageSize = 64 * 1024;
// Longest player and session names on the wire.
inline constexpr size_t kMaxNameLength = 1024;

struct SessionDesc {
  uint32_t flags = 0;
  Guid instance;
  Guid application;
  uint32_t max_players = 0;
  uint32_t current_players = 0;
  std::string name;
};

struct AddressElement {
  Guid type;
  std::vector<uint8_t> data;
};

// Where hosts are asked and sessions are hosted. The transport reads it when
// it needs it, so that a value written after binding still counts.
struct TransportSettings {
  bool enabled = false;
  std::string host_name;
  uint16_t port = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Binds to a provider and an address (the address elements the layer
  // built). The layer's TCP/IP setting is read only here, but the game
  // writes the typed host name just before a search; so `live` reads the
  // layer's current setting, and the transport calls it again at search and
  // join time. That is how the host the player typed reaches the transport.
  virtual HResult InitializeConnection(const std::vector<AddressElement>& address,
                                       std::function<TransportSettings()> live) = 0;
  virtual uint32_t GetCaps() = 0;
  // One callback per session of desc.application, then a final one with
  // DPESC_TIMEDOUT (session null). Returning false stops the enumeration.
  virtual HResult EnumSessions(const SessionDesc& desc, uint32_t flags,
                               const std::function<bool(const SessionDesc*, uint32_t)>& cb) = 0;
  virtual HResult Open(const SessionDesc& desc, uint32_t flags) = 0;
  // From now on `arrival` is set whenever a message for this player is queued.
  virtual HResult CreatePlayer(uint32_t* id, const std::string& short_name,
                               std::shared_ptr<WaitableEvent> arrival) = 0;
  virtual HResult EnumPlayers(const std::function<bool(uint32_t id, const std::string* name)>& cb,
                              uint32_t flags) = 0;
  virtual HResult Send(uint32_t from, uint32_t to, uint32_t flags, const void* data,
                       uint32_t size) = 0;
  // *size: in = buffer size, out = message size. DPERR_BUFFERTOOSMALL when
  // the next message does not fit; DPERR_NOMESSAGES when none is queued.
  virtual HResult Receive(uint32_t* from, uint32_t* to, uint32_t flags, void* buffer,
                          uint32_t* size) = 0;
  virtual HResult DestroyPlayer(uint32_t id) = 0;
  virtual HResult Close() = 0;
};

// Lists the providers and makes transport objects.
class TransportFactory {
 public:
  virtual ~TransportFactory() = default;
  // One callback per provider; returning false stops. Throws on failure.
  virtual void EnumerateProviders(
      const std::function<bool(const Guid& guid, const std::string& name)>& cb) = 0;
  // Null on failure.
  virtual std::unique_ptr<Transport> CreateTransport() = 0;
};

}  // namespace kv::net
