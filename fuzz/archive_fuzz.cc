// Feeds arbitrary bytes to the archive reader as an archive file, then
// extracts and tests it. The footer CRC is made to match before each run, or
// almost every input would stop at that first check; the footer's reserved
// byte 22 (never read by the reader) picks CheckCRC and ExtractWithPath.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/zlb_archive.h"

namespace {

namespace fs = std::filesystem;

// Members may expand up to this much in one run; more would only test the disk.
constexpr int64_t kExtractBudget = 16 << 20;

// One scratch folder per process, on a memory file system where there is one.
const std::string& ScratchFolder() {
  // Never freed: the exit handler below still needs it.
  static const std::string& folder = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string pattern = base + "/kv_archive_fuzzXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(ScratchFolder(), ec);
    });
    return pattern;
  }());
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = ScratchFolder();
  const std::string file = folder + "/input.DAT";
  const std::string out = folder + "/out/";
  std::vector<uint8_t> bytes(data, data + size);
  uint8_t options = 0;
  if (bytes.size() >= kv::TZLBFooter::kSize) {
    uint8_t* footer = bytes.data() + bytes.size() - kv::TZLBFooter::kSize;
    options = footer[22];
    uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - kv::TZLBFooter::kSize)));
    for (int i = 0; i < 4; ++i) footer[i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  kv::TZLBArchive zlib;
  zlib.CheckCRC = (options & 1) != 0;
  zlib.ExtractWithPath = (options & 2) != 0;
  int progressCalls = 0;
  zlib.OnProgress = [&](const std::string&, int percent) {
    if (percent < 0 || percent > 100) std::abort();
    ++progressCalls;
  };
  try {
    if (!zlib.OpenArchive(file)) std::abort();
  } catch (const kv::EZLBError&) {
    if (!zlib.FileName().empty()) std::abort();  // a failed open leaves it closed
    return 0;
  }
  int64_t expands = 0;
  for (int32_t i = 0; i < zlib.GetFileCount(); ++i) {
    kv::TZLBFileEntry e;
    zlib.GetFileEntry(i, e);
    expands += e.Size > 0 ? e.Size : 0;
  }
  if (expands <= kExtractBudget) {
    try {
      zlib.ExtractArchive(out);
    } catch (const std::exception&) {
    }
    try {
      zlib.TestArchive();
    } catch (const std::exception&) {
    }
    // Nothing may appear in the scratch folder but the input and out/.
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      if (name != "input.DAT" && name != "out") std::abort();
    }
  }
  std::error_code ec;
  fs::remove_all(out, ec);
  return 0;
}
