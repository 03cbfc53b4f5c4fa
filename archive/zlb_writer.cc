/*
 * Builds archives in the reader's layout entirely in memory. Add and AddFile check a member's
 * name, path and size, record the CRC-32 of its extracted bytes and keep either those bytes or one
 * zlib stream of them. Build lays the payloads end to end in the order they were added and fills
 * one 532-byte entry per member with its offset into that data. It then appends the registry, raw
 * or deflated at level 9, and a 36-byte footer whose CRC covers every byte before it. WriteFile
 * only puts Build's result on disk.
 */
#include "archive/zlb_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace kv {

namespace {

// The byte offsets used below follow TZLBFileEntry's field order: name 0, path 256, Size 512,
// Offset 520, CRC 524, Stored 528; in the footer, CRC 0, count 4, registry offset 16, packed flag
// 20.
constexpr size_t kEntrySize = 532;
constexpr size_t kFooterSize = 36;

// Lowest byte first: 0x12345678 becomes 78 56 34 12.
void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// One length byte, then the characters; the rest of the 256 bytes stays zero.
void PutShortString(uint8_t* p, const std::string& s) {
  // Add has already refused texts over 255 characters, so the length byte cannot wrap.
  p[0] = static_cast<uint8_t>(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}

uint32_t Crc(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as uInt: feed large buffers in pieces.
  while (size > 0) {
    // A 3 GiB buffer goes in as three 1 GiB pieces; each crc32 call continues from the previous
    // value, so the result equals a single pass.
    uInt n = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
    crc = crc32(crc, data, n);
    data += n;
    size -= n;
  }
  return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level) {
  // compressBound is the worst-case size; compress2 writes the real length back into bound, and
  // out is trimmed to it.
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(bound);
  int rc = compress2(out.data(), &bound, data.data(), static_cast<uLong>(data.size()), level);
  if (rc != Z_OK) throw std::runtime_error("zlib compression failed");
  out.resize(bound);
  return out;
}

void CheckShortString(const std::string& s, const char* what) {
  if (s.size() > 255) throw std::runtime_error(std::string("Archive member ") + what + " longer than 255 characters: " + s);
}

}  // namespace

void ZlbWriter::Add(const std::string& name, std::vector<uint8_t> data, bool stored,
                    const std::string& path, int level) {
  // All checks come before any work, so a refused member leaves members_ unchanged.
  CheckShortString(name, "name");
  CheckShortString(path, "path");
  // The limit keeps the length within the entry's signed 32-bit Size field.
  if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::runtime_error("Archive member too large: " + name);
  Member m;
  m.name = name;
  m.path = path;
  m.size = static_cast<uint32_t>(data.size());
  // The CRC is taken over the raw bytes before any compression, which is what the entry's CRC
  // field describes.
  m.crc = Crc(data.data(), data.size());
  m.stored = stored;
  m.payload = stored ? std::move(data) : Deflate(data, level);
  members_.push_back(std::move(m));
}

void ZlbWriter::AddFile(const std::string& name, const std::string& file, bool stored,
                        const std::string& path, int level) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + file + "\"");
  // The whole file is read into memory before Add sees it.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Cannot read file \"" + file + "\"");
  Add(name, std::move(data), stored, path, level);
}

std::vector<uint8_t> ZlbWriter::Build(bool packRegistry) const {
  std::vector<uint8_t> out;
  std::vector<uint8_t> registry(members_.size() * kEntrySize, 0);
  for (size_t i = 0; i < members_.size(); ++i) {
    const Member& m = members_[i];
    // Checked before each entry so the offset written next fits the entry's signed 32-bit Offset
    // field.
    if (out.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw std::runtime_error("Archive too large");
    uint8_t* e = registry.data() + i * kEntrySize;
    PutShortString(e, m.name);
    PutShortString(e + 256, m.path);
    PutLE32(e + 512, m.size);
    // Member data starts at byte 0 of the archive, so the running length of out is the member's
    // offset.
    PutLE32(e + 520, static_cast<uint32_t>(out.size()));
    PutLE32(e + 524, m.crc);
    e[528] = m.stored ? 1 : 0;
    out.insert(out.end(), m.payload.begin(), m.payload.end());
  }
  if (out.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::runtime_error("Archive too large");
  // The registry begins right after the last payload; the footer records this position.
  uint32_t registryOffset = static_cast<uint32_t>(out.size());
  if (packRegistry) {
    std::vector<uint8_t> packed = Deflate(registry, 9);
    out.insert(out.end(), packed.begin(), packed.end());
  } else {
    out.insert(out.end(), registry.begin(), registry.end());
  }
  uint8_t footer[kFooterSize] = {};
  // The CRC covers member data and registry, taken before the footer itself is appended.
  PutLE32(footer, Crc(out.data(), out.size()));
  PutLE32(footer + 4, static_cast<uint32_t>(members_.size()));
  PutLE32(footer + 16, registryOffset);
  footer[20] = packRegistry ? 1 : 0;
  out.insert(out.end(), footer, footer + kFooterSize);
  return out;
}

void ZlbWriter::WriteFile(const std::string& file, bool packRegistry) const {
  std::vector<uint8_t> bytes = Build(packRegistry);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create file \"" + file + "\"");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking after close also catches write errors that only surface when the stream is flushed.
  if (!out) throw std::runtime_error("Cannot write file \"" + file + "\"");
}

}  // namespace kv
