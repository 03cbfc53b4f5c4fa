#pragma once
// 16-byte identifiers of applications, sessions and providers, and their
// braced text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#include <array>
#include <cstdint>
#include <string>

namespace kv::net {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
  bool IsNull() const { return *this == Guid{}; }

  // Little-endian 16-byte image, as it travels on the wire.
  std::array<uint8_t, 16> Bytes() const;
  static Guid FromBytes(const uint8_t* bytes);
};

// Result code of a text that is not a GUID.
inline constexpr int32_t kGuidSyntaxError = static_cast<int32_t>(0x800401F3);

// Parses the braced form (hex digits in either case). Returns 0 and fills
// `out`, or kGuidSyntaxError.
int32_t ParseGuid(const std::string& text, Guid* out);

// Canonical text: upper-case hexadecimal in braces.
std::string GuidToString(const Guid& guid);

// The system's message text for a result code, trailing line breaks removed;
// "Unknown Error (%d)" when there is none.
std::string SysErrorMessage(int32_t code);

// A fresh random identifier (session instances).
Guid NewGuid();

}  // namespace kv::net
