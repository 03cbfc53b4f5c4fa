#include "archive/zlb_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kv {

namespace {

// Members pass in chunks of 4,096 bytes, one progress report each; with
// nobody listening to progress they pass in blocks of 64 KiB, which spares
// zlib most of its per-call work. The file itself is read and written
// through fixed 64 KiB buffers, so a member of any size costs the same memory
// while the system calls stay few.
constexpr size_t kChunk = 4096;
constexpr size_t kIoBlock = 64 * 1024;
// A registry larger than this is not a game archive (and would not fit the
// 32-bit progress total): refuse it before allocating anything.
constexpr int64_t kMaxEntries = 4000000;
// zlib cannot expand one input byte into more than this many output bytes.
constexpr int64_t kMaxInflateRatio = 1032;

const char* const kNotFound = "Archive file not found";
const char* const kCorrupted = "The archive file appears to be corrupted";
const char* const kListError = "Unable to read archive file list";
const char* const kNotOpen = "No archive is currently open";
const char* const kOutOfBounds = "Index out of bounds";
const char* const kNoDestPath = "Unable to create destination path";

std::string UnableToOpen(const std::string& name) { return "Unable to open file (" + name + ")"; }
std::string FileCorrupt(int32_t index) { return "File (" + std::to_string(index) + ") is corrupt"; }

uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

std::string GetShortString(const uint8_t* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
void SetShortString(uint8_t* p, std::string_view s) {
  size_t n = std::min<size_t>(s.size(), 255);
  std::memset(p, 0, 256);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads up to n bytes at pos; fewer only at the end of the file. -1 on error.
ssize_t PreadFull(int fd, uint8_t* buf, size_t n, int64_t pos) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(pos + static_cast<int64_t>(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

bool WriteFull(int fd, const uint8_t* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    buf += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

struct ReadFailure {};  // a chunk could not be read or inflated

// Reads a byte range [pos, end) of the archive either raw or through zlib's
// inflater, handing out exactly the amounts asked for. Input is read ahead in
// blocks of kIoBlock, never past `end`.
class MemberSource {
 public:
  MemberSource(int fd, int64_t pos, int64_t end, bool raw)
      : fd_(fd), pos_(pos), end_(end), raw_(raw), in_(new uint8_t[kIoBlock]) {
    std::memset(&zs_, 0, sizeof zs_);
    if (!raw_) {
      if (inflateInit(&zs_) != Z_OK) throw ReadFailure{};
      inflating_ = true;
    }
  }
  ~MemberSource() {
    if (inflating_) inflateEnd(&zs_);
  }
  MemberSource(const MemberSource&) = delete;
  MemberSource& operator=(const MemberSource&) = delete;

  // Fills out[0..n) completely or throws ReadFailure.
  void Read(uint8_t* out, size_t n) {
    if (raw_) {
      while (n > 0) {
        if (zs_.avail_in == 0) Refill();
        size_t take = std::min<size_t>(n, zs_.avail_in);
        std::memcpy(out, zs_.next_in, take);
        zs_.next_in += take;
        zs_.avail_in -= static_cast<uInt>(take);
        out += take;
        n -= take;
      }
      return;
    }
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(n);
    while (zs_.avail_out > 0) {
      if (zs_.avail_in == 0) Refill();
      int rc = inflate(&zs_, Z_NO_FLUSH);
      // The stream ending before the wanted amount is as bad as an error.
      if (rc == Z_STREAM_END && zs_.avail_out > 0) throw ReadFailure{};
      if (rc != Z_OK && rc != Z_STREAM_END) throw ReadFailure{};
    }
  }

 private:
  void Refill() {
    int64_t left = end_ - pos_;
    if (pos_ < 0 || left <= 0) throw ReadFailure{};
    size_t want = static_cast<size_t>(std::min<int64_t>(left, kIoBlock));
    ssize_t got = PreadFull(fd_, in_.get(), want, pos_);
    if (got <= 0) throw ReadFailure{};
    pos_ += got;
    zs_.next_in = in_.get();
    zs_.avail_in = static_cast<uInt>(got);
  }

  int fd_;
  int64_t pos_, end_;
  bool raw_;
  bool inflating_ = false;
  z_stream zs_;  // for raw reads only next_in/avail_in are used
  std::unique_ptr<uint8_t[]> in_;
};

// Destination texts use '\' or '/' as separators; runs count as one and one
// trailing separator is dropped (a lone "/" stays the root folder).
std::string NormalizeFolder(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// A member name is a flat file name.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Splits a member's relative folder into its components. False when the
// folder is absolute, climbs with "..", or holds a NUL.
bool SplitSafePath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.find('\0') != std::string::npos) return false;
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return false;
  std::string part;
  auto flush = [&]() {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      part.push_back(c);
    }
  }
  return flush();
}

}  // namespace

// ---- TZLBFileEntry / TZLBFooter ---------------------------------------------

std::string TZLBFileEntry::Name() const { return GetShortString(NameData); }
std::string TZLBFileEntry::Path() const { return GetShortString(PathData); }
void TZLBFileEntry::SetName(std::string_view name) { SetShortString(NameData, name); }
void TZLBFileEntry::SetPath(std::string_view path) { SetShortString(PathData, path); }

TZLBFileEntry TZLBFileEntry::FromBytes(const uint8_t* b) {
  TZLBFileEntry e;
  std::memcpy(e.NameData, b, 256);
  std::memcpy(e.PathData, b + 256, 256);
  e.Size = static_cast<int32_t>(GetLE32(b + 512));
  std::memcpy(e.Reserved1, b + 516, 4);
  e.Offset = static_cast<int32_t>(GetLE32(b + 520));
  e.CRC = GetLE32(b + 524);
  e.Stored = b[528];
  std::memcpy(e.Reserved2, b + 529, 3);
  return e;
}

void TZLBFileEntry::ToBytes(uint8_t* b) const {
  std::memcpy(b, NameData, 256);
  std::memcpy(b + 256, PathData, 256);
  PutLE32(b + 512, static_cast<uint32_t>(Size));
  std::memcpy(b + 516, Reserved1, 4);
  PutLE32(b + 520, static_cast<uint32_t>(Offset));
  PutLE32(b + 524, CRC);
  b[528] = Stored;
  std::memcpy(b + 529, Reserved2, 3);
}

TZLBFooter TZLBFooter::FromBytes(const uint8_t* b) {
  TZLBFooter f;
  f.ArchiveCRC = GetLE32(b);
  f.EntryCount = static_cast<int32_t>(GetLE32(b + 4));
  std::memcpy(f.Reserved1, b + 8, 8);
  f.RegistryOffset = static_cast<int32_t>(GetLE32(b + 16));
  f.RegistryPacked = b[20];
  std::memcpy(f.Reserved2, b + 21, 15);
  return f;
}

void TZLBFooter::ToBytes(uint8_t* b) const {
  PutLE32(b, ArchiveCRC);
  PutLE32(b + 4, static_cast<uint32_t>(EntryCount));
  std::memcpy(b + 8, Reserved1, 8);
  PutLE32(b + 16, static_cast<uint32_t>(RegistryOffset));
  b[20] = RegistryPacked;
  std::memcpy(b + 21, Reserved2, 15);
}

// ---- TZLBArchive -----------------------------------------------------------

// The CRC-32 is zlib's crc32(): the common reflected CRC-32 (polynomial
// 0xEDB88320, preset and final inversion of all ones), computed from zlib's
// own table, so no table of our own is built.
TZLBArchive::TZLBArchive() = default;

TZLBArchive::~TZLBArchive() {
  destroying_ = true;
  if (!fileName_.empty()) CloseArchive();
}

int TZLBArchive::RoundPercent(int64_t num, int64_t den) {
  if (den <= 0) return 0;
  if (num < 0) return -RoundPercent(-num, den);
  int64_t n = num * 100;
  int64_t q = n / den, r = n % den;
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return static_cast<int>(q);
}

void TZLBArchive::DoProgress(int fd) {
  if (destroying_ || !OnProgress) return;
  switch (progressState_) {
    case psRegistry:
    case psMember:
    case psWriteCopy:
      OnProgress(progressMessage_, RoundPercent(progressDone_, progressTotal_));
      break;
    case psWriteMember:
    case psWriteRegistry: {
      int64_t pos = fd >= 0 ? static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR)) : 0;
      OnProgress(progressMessage_, RoundPercent(std::max<int64_t>(pos, 0), progressTotal_));
      break;
    }
    case psDone:
      OnProgress(fileName_, 0);
      break;
    default:
      break;
  }
}

uint32_t TZLBArchive::StreamCRC32(int fd, int64_t TailBytes) {
  struct stat st {};
  uLong crc = crc32(0L, Z_NULL, 0);
  if (::fstat(fd, &st) != 0) return static_cast<uint32_t>(crc);
  int64_t left = static_cast<int64_t>(st.st_size) - TailBytes;
  int64_t pos = 0;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kIoBlock]);
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<int64_t>(left, kIoBlock));
    ssize_t got = PreadFull(fd, block.get(), want, pos);
    if (got <= 0) break;
    crc = crc32(crc, block.get(), static_cast<uInt>(got));
    pos += got;
    left -= got;
  }
  return static_cast<uint32_t>(crc);
}

void TZLBArchive::CloseArchive() {
  registry_.clear();
  registry_.shrink_to_fit();
  footer_ = TZLBFooter{};
  fileName_.clear();
  progressState_ = psDone;
  DoProgress();
}

bool TZLBArchive::OpenArchive(const std::string& FileName) {
  CloseArchive();
  if (FileName.empty()) return false;
  fileName_ = FileName;
  Fd fd;
  try {
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw EZLBError(kNotFound);
    fd.Reset(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) throw EZLBError(UnableToOpen(FileName));
    if (::fstat(fd.get(), &st) != 0) throw EZLBError(UnableToOpen(FileName));
    int64_t fileSize = static_cast<int64_t>(st.st_size);
    // Too short to hold a footer: nothing to verify against.
    if (fileSize < static_cast<int64_t>(TZLBFooter::kSize)) throw EZLBError(kCorrupted);
    uint32_t crc = StreamCRC32(fd.get(), TZLBFooter::kSize);
    uint8_t raw[TZLBFooter::kSize];
    if (PreadFull(fd.get(), raw, sizeof raw, fileSize - static_cast<int64_t>(sizeof raw)) !=
        static_cast<ssize_t>(sizeof raw))
      throw EZLBError(kCorrupted);
    TZLBFooter footer = TZLBFooter::FromBytes(raw);
    if (footer.ArchiveCRC != crc) throw EZLBError(kCorrupted);
    footer_ = footer;
    try {
      LoadRegistry(fd.get(), fileSize);
      if (OnArchiveOpened) OnArchiveOpened(*this);
    } catch (...) {
      CloseArchive();
      throw EZLBError(kListError);
    }
  } catch (...) {
    // A failed open always leaves the archive closed.
    registry_.clear();
    footer_ = TZLBFooter{};
    fileName_.clear();
    throw;
  }
  fd.Close();
  progressState_ = psDone;
  DoProgress();
  return true;
}

void TZLBArchive::LoadRegistry(int fd, int64_t fileSize) {
  const int64_t dataEnd = fileSize - static_cast<int64_t>(TZLBFooter::kSize);
  const int64_t count = footer_.EntryCount;
  const int64_t offset = footer_.RegistryOffset;
  const int64_t bytes = count * static_cast<int64_t>(TZLBFileEntry::kSize);
  // The header decides how much we allocate: it must be backed by the file.
  if (count < 0 || count > kMaxEntries || offset < 0 || offset > dataEnd) throw ReadFailure{};
  const int64_t available = dataEnd - offset;
  if (footer_.RegistryPacked == 0 ? bytes > available : bytes > available * kMaxInflateRatio)
    throw ReadFailure{};

  // A packed registry grows as it inflates, so a small file claiming a huge
  // registry fails before it costs much memory.
  std::vector<uint8_t> buffer;
  if (footer_.RegistryPacked == 0) {
    buffer.resize(static_cast<size_t>(bytes));
    if (bytes > 0 && PreadFull(fd, buffer.data(), buffer.size(), offset) != static_cast<ssize_t>(bytes))
      throw ReadFailure{};
  } else {
    progressState_ = psRegistry;
    progressTotal_ = static_cast<int32_t>(bytes);
    progressDone_ = 0;
    progressMessage_ = "Extracting archive registry";
    MemberSource source(fd, offset, dataEnd, false);
    uint8_t chunk[kChunk];  // appended to the buffer chunk by chunk
    int64_t remaining = bytes;
    while (remaining > 0) {
      size_t n = static_cast<size_t>(std::min<int64_t>(remaining, kChunk));
      source.Read(chunk, n);
      progressDone_ += static_cast<int32_t>(n);
      DoProgress();
      buffer.insert(buffer.end(), chunk, chunk + n);
      remaining -= static_cast<int64_t>(n);
    }
  }
  registry_.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    registry_.push_back(TZLBFileEntry::FromBytes(buffer.data() + i * static_cast<int64_t>(TZLBFileEntry::kSize)));
}

int32_t TZLBArchive::GetFileCount() const {
  if (fileName_.empty()) throw EZLBError(kNotOpen);
  return static_cast<int32_t>(registry_.size());
}

void TZLBArchive::GetFileEntry(int32_t Index, TZLBFileEntry& Entry) const {
  if (Index < 0 || static_cast<size_t>(Index) >= registry_.size()) throw EZLBError(kOutOfBounds);
  Entry = registry_[static_cast<size_t>(Index)];
}

void TZLBArchive::ExtractArchive(const std::string& DestPath) {
  if (fileName_.empty()) throw EZLBError(kNotOpen);
  Fd archive(::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!archive.valid()) throw EZLBError(UnableToOpen(fileName_));
  struct stat st {};
  if (::fstat(archive.get(), &st) != 0) throw EZLBError(UnableToOpen(fileName_));
  // Member data lies before the footer.
  const int64_t dataEnd = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - static_cast<int64_t>(TZLBFooter::kSize));
  const std::string root = NormalizeFolder(DestPath);
  try {
    for (size_t i = 0; i < registry_.size(); ++i) {
      TZLBFileEntry entry = registry_[i];
      ExtractMember(archive.get(), dataEnd, static_cast<int32_t>(i), entry, DestPath, root);
    }
  } catch (...) {
    archive.Close();
    progressState_ = psDone;
    DoProgress();
    throw;
  }
  archive.Close();
  progressState_ = psDone;
  DoProgress();
}

void TZLBArchive::ExtractMember(int archiveFd, int64_t dataEnd, int32_t index, const TZLBFileEntry& entry,
                                const std::string& destPath, const std::string& root) {
  // Refuse anything that could land outside the destination folder before
  // touching the disk.
  const std::string name = entry.Name();
  std::vector<std::string> folders;
  if (!IsSafeName(name)) throw EZLBError(FileCorrupt(index));
  if (ExtractWithPath && !SplitSafePath(entry.Path(), folders)) throw EZLBError(FileCorrupt(index));
  if (entry.Size < 0 || entry.Offset < 0) throw EZLBError(FileCorrupt(index));

  // The destination itself is the caller's folder and is taken as it is;
  // below it every folder is opened without following symbolic links.
  if (root.empty()) throw EZLBError(kNoDestPath);
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) throw EZLBError(kNoDestPath);
  std::string folder = root == "/" ? std::string() : root;
  for (const std::string& part : folders) {
    if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) throw EZLBError(kNoDestPath);
    int sub = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) throw EZLBError(kNoDestPath);
    dir.Reset(sub);
    folder += "/" + part;
  }
  const std::string target = folder + "/" + name;

  struct stat st {};
  const bool exists = ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && OnReplaceFile) {
    bool replace = false;
    OnReplaceFile(target, replace);
    if (!replace) return;
  }
  // A file with further hard links shares its bytes with names that may lie
  // outside the destination: write a fresh file in its place instead.
  if (exists && S_ISREG(st.st_mode) && st.st_nlink > 1) ::unlinkat(dir.get(), name.c_str(), 0);

  // O_NOFOLLOW: a symbolic link in the target's place is never written
  // through; O_NONBLOCK keeps a FIFO there from blocking us.
  Fd out(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!out.valid() || ::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = out.valid() ? EISDIR : errno;
    throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(err));
  }

  uint32_t crc = PumpMember(archiveFd, dataEnd, index, entry, out.get(), CheckCRC);
  if (CheckCRC && crc != entry.CRC) throw EZLBError(FileCorrupt(index));
  out.Close();
  if (OnFileExtracted) OnFileExtracted(destPath + name);
}

uint32_t TZLBArchive::PumpMember(int archiveFd, int64_t dataEnd, int32_t index, const TZLBFileEntry& entry,
                                 int outFd, bool wantCrc) {
  progressState_ = psMember;
  progressTotal_ = entry.Size;
  progressDone_ = 0;
  progressMessage_ = "Extracting " + entry.Name();
  uLong crc = crc32(0L, Z_NULL, 0);
  // Chunks gather in `pending` and go to the target a block at a time.
  std::unique_ptr<uint8_t[]> pending(new uint8_t[kIoBlock]);
  size_t filled = 0;
  auto flush = [&] {
    bool ok = outFd < 0 || WriteFull(outFd, pending.get(), filled);
    filled = 0;
    return ok;
  };
  try {
    MemberSource source(archiveFd, entry.Offset, dataEnd, entry.Stored != 0);
    const size_t step = OnProgress ? kChunk : kIoBlock;
    int64_t remaining = entry.Size;
    while (remaining > 0) {
      size_t n = static_cast<size_t>(std::min<int64_t>(remaining, step));
      uint8_t* chunk = pending.get() + filled;
      source.Read(chunk, n);
      progressDone_ += static_cast<int32_t>(n);
      DoProgress();
      if (wantCrc) crc = crc32(crc, chunk, static_cast<uInt>(n));
      filled += n;
      remaining -= static_cast<int64_t>(n);
      if ((filled + step > kIoBlock || remaining == 0) && !flush()) throw ReadFailure{};
    }
  } catch (const ReadFailure&) {
    flush();  // what was read stays in the unfinished target
    throw EZLBError(FileCorrupt(index));
  }
  return static_cast<uint32_t>(crc);
}

void TZLBArchive::TestArchive() {
  if (fileName_.empty()) throw EZLBError(kNotOpen);
  Fd archive(::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!archive.valid()) throw EZLBError(UnableToOpen(fileName_));
  struct stat st {};
  if (::fstat(archive.get(), &st) != 0) throw EZLBError(UnableToOpen(fileName_));
  const int64_t dataEnd = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - static_cast<int64_t>(TZLBFooter::kSize));
  try {
    for (size_t i = 0; i < registry_.size(); ++i) {
      const TZLBFileEntry& entry = registry_[i];
      int32_t index = static_cast<int32_t>(i);
      if (entry.Size < 0 || entry.Offset < 0) throw EZLBError(FileCorrupt(index));
      if (PumpMember(archive.get(), dataEnd, index, entry, -1, true) != entry.CRC) throw EZLBError(FileCorrupt(index));
    }
  } catch (...) {
    progressState_ = psDone;
    DoProgress();
    throw;
  }
  progressState_ = psDone;
  DoProgress();
}

void TZLBArchive::GetTempArchiveName(std::string& Name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  std::string pattern = dir + "ZLBXXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw EFCreateError("Cannot create file \"" + pattern + "\". " + std::strerror(errno));
  ::close(fd);
  Name = pattern;
}

void TZLBArchive::ListFolderFiles(const std::string& Folder, std::vector<std::string>& List) {
  std::string folder = Folder;
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  std::vector<std::string> local;
  DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = folder + "/" + name;
    struct stat st {};
    // Links are listed as entries but never descended into.
    bool isFolder = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!isFolder) {
      local.push_back(full);
      continue;
    }
    if (RecursePaths) ListFolderFiles(full, List);
    if (SavePaths) local.push_back(full);
  }
  ::closedir(d);
  List.insert(List.end(), local.begin(), local.end());
}

}  // namespace kv
