#pragma once
// Writes archives in the game's container format (tools and tests only; the
// game itself never writes archives).
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class ZlbWriter {
 public:
  // Adds a member. `stored` keeps its bytes raw (Stored = 1); otherwise they
  // are one zlib stream at `level`. `path` is the member's relative folder.
  void Add(const std::string& name, std::vector<uint8_t> data, bool stored = false,
           const std::string& path = "", int level = 9);
  // Adds the bytes of a file on disk under `name`.
  void AddFile(const std::string& name, const std::string& file, bool stored = false,
               const std::string& path = "", int level = 9);

  // The whole archive: member data, registry (one zlib stream when
  // `packRegistry`, else raw entries) and footer with its CRC.
  std::vector<uint8_t> Build(bool packRegistry = true) const;
  // Build() written to a file; throws std::runtime_error when it cannot be written.
  void WriteFile(const std::string& file, bool packRegistry = true) const;

  size_t MemberCount() const { return members_.size(); }

 private:
  struct Member {
    std::string name, path;
    std::vector<uint8_t> payload;  // bytes as stored in the archive
    uint32_t size = 0;             // extracted size
    uint32_t crc = 0;
    bool stored = false;
  };
  std::vector<Member> members_;
};

}  // namespace kv
