#pragma once
// The byte blocks the tanks send during a network match: the 12-byte header
// (type, from, to) and the layouts of the messages a tank sends itself.
// Little-endian on the wire.
#include <array>
#include <cstdint>
#include <cstring>

namespace kv::msg {

enum : int32_t {
  MsgChat = 1, MsgTankDestroyed = 2, MsgFragCount = 3, MsgFragLimit = 4, MsgFragAward = 5,
  MsgTankState = 6, MsgShot = 7, MsgPickupRespawn = 8, MsgPlayerInfo = 10, MsgPing = 11,
  MsgPingReply = 12, MsgServerId = 13
};

template <size_t N>
void PutLE(std::array<uint8_t, N>& b, size_t at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
template <size_t N>
void PutDouble(std::array<uint8_t, N>& b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutLE(b, at, bits, 8);
}

// A message that is the header alone (MsgTankDestroyed, MsgFragAward, ...).
inline std::array<uint8_t, 12> HeaderOnly(int32_t type) {
  std::array<uint8_t, 12> b{};
  PutLE(b, 0, static_cast<uint32_t>(type), 4);
  return b;
}

inline std::array<uint8_t, 40> TankState(double x, double y, uint16_t hull, uint16_t turret) {
  std::array<uint8_t, 40> b{};
  PutLE(b, 0, static_cast<uint32_t>(MsgTankState), 4);
  PutDouble(b, 16, x);
  PutDouble(b, 24, y);
  PutLE(b, 32, hull, 2);
  PutLE(b, 34, turret, 2);
  return b;
}

inline std::array<uint8_t, 48> Shot(uint8_t kind, int32_t owner, double x, double y, double heading) {
  std::array<uint8_t, 48> b{};
  PutLE(b, 0, static_cast<uint32_t>(MsgShot), 4);
  b[12] = kind;
  PutLE(b, 16, static_cast<uint32_t>(owner), 4);
  PutDouble(b, 24, x);
  PutDouble(b, 32, y);
  PutDouble(b, 40, heading);
  return b;
}

}  // namespace kv::msg
