// How much the archive reader costs over plain zlib, measured in one run:
//  - extraction of an archive holding 64 MiB of compressible members into a
//    folder, against zlib's inflate of the same streams into memory;
//  - the footer CRC pass over the archive file (10,240-byte reads), against
//    zlib's crc32 over the same bytes in memory.
// Each figure is the best of a few rounds of this thread's CPU time (system
// calls included), which a busy machine disturbs less than wall time; the
// ratios are the lines to read.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/zlb_archive.h"
#include "archive/zlb_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMembers = 16;
constexpr size_t kMemberSize = 4 << 20;  // 16 x 4 MiB = 64 MiB
constexpr int kRounds = 3;      // extraction and inflate rounds
constexpr int kCrcRounds = 10;  // the CRC passes are short

// Text-like bytes: words from a small vocabulary, so zlib gets a ratio of a
// few to one as with the game's scripts, info files and bitmaps.
std::vector<uint8_t> Compressible(size_t size, uint32_t seed) {
  static const char* const words[] = {"tank ", "wall ", "rocket ", "mine ", "grenade ", "start ",
                                      "decor ", "0 ",    "128 ",    "64\n",  "255 ",    "flame "};
  std::vector<uint8_t> out;
  out.reserve(size + 16);
  while (out.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    const char* w = words[(seed >> 24) % 12];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    if ((seed & 0xFF) < 40) out.push_back(static_cast<uint8_t>('a' + (seed >> 8) % 26));
  }
  out.resize(size);
  return out;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Best(const std::function<void()>& f, int rounds = kRounds) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    double t0 = CpuSeconds();
    f();
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_archive_benchXXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  int status = 0;
  try {
    kv::ZlbWriter writer;
    for (size_t i = 0; i < kMembers; ++i)
      writer.Add("member" + std::to_string(i) + ".dat", Compressible(kMemberSize, static_cast<uint32_t>(i)), false, "", 6);
    const std::vector<uint8_t> archive = writer.Build();
    const std::string file = (dir / "bench.DAT").string();
    writer.WriteFile(file);
    const double mib = static_cast<double>(kMembers * kMemberSize) / (1 << 20);
    std::printf("archive: %zu members, %.0f MiB extracted, %.1f MiB on disk\n", kMembers, mib,
                static_cast<double>(archive.size()) / (1 << 20));

    kv::TZLBArchive zlib;
    zlib.OpenArchive(file);
    std::vector<kv::TZLBFileEntry> entries(static_cast<size_t>(zlib.GetFileCount()));
    for (size_t i = 0; i < entries.size(); ++i) zlib.GetFileEntry(static_cast<int32_t>(i), entries[i]);

    // Baseline: inflate every member's stream into memory in one call each.
    std::vector<uint8_t> sink(kMemberSize);
    const double inflateTime = Best([&] {
      for (const kv::TZLBFileEntry& e : entries) {
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = const_cast<Bytef*>(archive.data() + e.Offset);
        zs.avail_in = static_cast<uInt>(archive.size() - static_cast<size_t>(e.Offset));
        zs.next_out = sink.data();
        zs.avail_out = static_cast<uInt>(e.Size);
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) std::abort();
        inflateEnd(&zs);
      }
    });
    const std::string out = (dir / "out").string();
    // Each round extracts into a fresh folder, as the game does into its
    // scratch folder.
    int round = 0;
    const double extractTime = Best([&] { zlib.ExtractArchive(out + std::to_string(round++) + "/"); });
    const double extractRatio = extractTime / inflateTime;
    std::printf("extract: %.1f MB/s   zlib inflate to memory: %.1f MB/s\n", mib / extractTime, mib / inflateTime);
    std::printf("extract ratio (reader / zlib inflate): %.3f (goal <= 1.10)\n", extractRatio);

    // The footer CRC pass as an open does it, against crc32 over memory.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + file);
    uint32_t readerCrc = 0, zlibCrc = 0;
    const double crcTime = Best([&] { readerCrc = zlib.StreamCRC32(fd, 36); }, kCrcRounds);
    ::close(fd);
    const double memCrcTime = Best([&] {
      zlibCrc = static_cast<uint32_t>(crc32(0, archive.data(), static_cast<uInt>(archive.size() - 36)));
    }, kCrcRounds);
    if (readerCrc != zlibCrc) throw std::runtime_error("CRC pass disagrees with zlib");
    const double crcMib = static_cast<double>(archive.size() - 36) / (1 << 20);
    std::printf("CRC pass: %.1f MB/s   zlib crc32 in memory: %.1f MB/s\n", crcMib / crcTime, crcMib / memCrcTime);
    std::printf("CRC ratio (reader / zlib crc32): %.3f (goal <= 1.05)\n", crcTime / memCrcTime);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "archive_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
