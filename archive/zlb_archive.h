#pragma once
// TZLBArchive: reads the game's data archives (.DAT, .LEV, .TK).
//
// An archive is the members' bytes (each raw or one zlib stream), then the
// registry (532-byte entries, raw or as one zlib stream), then a 36-byte footer
// whose first field is the CRC-32 of everything before it. The game opens an
// archive, extracts every member into its scratch folder and reads the copies
// there. Member data always passes through small fixed buffers (4,096-byte
// chunks, 64 KiB file reads and writes), so members of any size cost the same
// memory; only the registry is held in memory.
//
// Failures are EZLBError exceptions with the texts players and logs know.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class EZLBError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A target file that cannot be created: the file system's own complaint,
// "Cannot create file "<name>". <reason>".
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One registry entry exactly as it lies in the archive (532 bytes, integers
// little-endian). Name and Path are length-prefixed 8-bit texts.
struct TZLBFileEntry {
  static constexpr size_t kSize = 532;

  uint8_t NameData[256] = {};  // length byte, then the characters
  uint8_t PathData[256] = {};  // member's relative folder, same form
  int32_t Size = 0;            // extracted length
  uint8_t Reserved1[4] = {};
  int32_t Offset = 0;  // position of the member's data in the archive
  uint32_t CRC = 0;    // CRC-32 of the extracted bytes
  uint8_t Stored = 0;  // 0: one zlib stream; otherwise Size raw bytes
  uint8_t Reserved2[3] = {};

  std::string Name() const;
  std::string Path() const;
  // Texts longer than 255 characters are cut to 255.
  void SetName(std::string_view name);
  void SetPath(std::string_view path);

  // Decodes/encodes the 532-byte on-disk form.
  static TZLBFileEntry FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
};
static_assert(sizeof(TZLBFileEntry) == TZLBFileEntry::kSize);

// The last 36 bytes of every archive.
struct TZLBFooter {
  static constexpr size_t kSize = 36;

  uint32_t ArchiveCRC = 0;  // CRC-32 of every byte before the footer
  int32_t EntryCount = 0;
  uint8_t Reserved1[8] = {};
  int32_t RegistryOffset = 0;
  uint8_t RegistryPacked = 0;  // 0: raw entries; otherwise one zlib stream
  uint8_t Reserved2[15] = {};

  static TZLBFooter FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
};
static_assert(sizeof(TZLBFooter) == TZLBFooter::kSize);

enum class TFileCompressionLevel { fcNone, fcFastest, fcDefault, fcMaximum };

class TZLBArchive {
 public:
  using TReplaceFileEvent = std::function<void(const std::string& Filename, bool& Replace)>;
  using TFileExtractedEvent = std::function<void(const std::string& filename)>;
  using TNotifyEvent = std::function<void(TZLBArchive& Sender)>;
  using TErrorLogEvent = std::function<void(const std::string& Msg)>;
  using TProgressEvent = std::function<void(const std::string& Msg, int Percentage)>;

  // Progress states: 0 registry, 1 member, 2..4 belong to a writer, 5 done.
  enum : uint8_t {
    psRegistry = 0,
    psMember = 1,
    psWriteMember = 2,
    psWriteRegistry = 3,
    psWriteCopy = 4,
    psDone = 5
  };

  TZLBArchive();
  virtual ~TZLBArchive();
  TZLBArchive(const TZLBArchive&) = delete;
  TZLBArchive& operator=(const TZLBArchive&) = delete;

  // Opens FileName, checks its footer CRC and loads the registry. Returns
  // false only for an empty name; every other failure throws EZLBError and
  // leaves the archive closed. Any archive open before is closed first.
  bool OpenArchive(const std::string& FileName);
  // Forgets the registry and the name; reports progress state 5.
  void CloseArchive();
  // Throws "No archive is currently open" when none is.
  int32_t GetFileCount() const;
  // Throws "Index out of bounds" outside 0..count-1.
  void GetFileEntry(int32_t Index, TZLBFileEntry& Entry) const;
  // Writes every member, in registry order, into DestPath (created with its
  // parents when missing); with ExtractWithPath each member goes into its
  // Path below DestPath. Backslashes count as folder separators and runs of
  // separators as one. An existing target is overwritten unless
  // OnReplaceFile says no. OnFileExtracted gets DestPath exactly as passed
  // followed directly by the member's name.
  // A member whose name or path would put it anywhere but inside DestPath is
  // refused as corrupt; symbolic links are never followed below DestPath and
  // a hard-linked target is replaced by a fresh file. A target that cannot be
  // created throws EFCreateError. On failure the members written so far stay
  // on disk and the archive stays open.
  void ExtractArchive(const std::string& DestPath);
  // Reads every member as extraction would and compares its CRC-32, writing
  // nothing. Throws "File (%d) is corrupt" for the first bad member.
  void TestArchive();
  // CRC-32 of the file's bytes from 0 up to (size - TailBytes), read through
  // a fixed 64 KiB block with pread, so the file position is untouched.
  uint32_t StreamCRC32(int fd, int64_t TailBytes);
  // Raises OnProgress as ProgressState says. `fd` is the stream whose
  // position states 2 and 3 report (-1: none, position 0).
  void DoProgress(int fd = -1);

  // A fresh, empty file in the temporary folder whose name begins with "ZLB".
  virtual void GetTempArchiveName(std::string& Name);
  // Appends the files of Folder (and, with RecursePaths, of its sub-folders,
  // deeper levels first; with SavePaths, the sub-folder names too) to List.
  virtual void ListFolderFiles(const std::string& Folder, std::vector<std::string>& List);

  // Name of the open archive; empty when none is open.
  const std::string& FileName() const { return fileName_; }
  const TZLBFooter& Footer() const { return footer_; }
  uint8_t ProgressState() const { return progressState_; }

  // Properties.
  TFileCompressionLevel CompressionLevel = TFileCompressionLevel::fcDefault;  // only for writers
  bool ExtractWithPath = false;
  bool CheckCRC = false;
  bool SavePaths = false;
  bool RecursePaths = false;

  // Events.
  TReplaceFileEvent OnReplaceFile;
  TFileExtractedEvent OnFileExtracted;
  TNotifyEvent OnArchiveOpened;
  TFileExtractedEvent OnStreamExtracted;  // never raised by the reader
  TErrorLogEvent OnErrorLogged;           // never raised by the reader
  TProgressEvent OnProgress;

  // Rounds num/den*100 to the nearest integer, ties to even (den > 0).
  static int RoundPercent(int64_t num, int64_t den);

 private:
  void LoadRegistry(int fd, int64_t fileSize);
  void ExtractMember(int archiveFd, int64_t dataEnd, int32_t index, const TZLBFileEntry& entry,
                     const std::string& destPath, const std::string& rootFolder);
  // Passes a member's bytes in 4,096-byte chunks to outFd (-1: nowhere),
  // reporting progress; returns their CRC-32 when wantCrc.
  uint32_t PumpMember(int archiveFd, int64_t dataEnd, int32_t index, const TZLBFileEntry& entry,
                      int outFd, bool wantCrc);

  std::string fileName_;
  TZLBFooter footer_;
  std::vector<TZLBFileEntry> registry_;
  uint8_t progressState_ = psDone;
  std::string progressMessage_;
  int32_t progressTotal_ = 0;
  int32_t progressDone_ = 0;
  bool destroying_ = false;
};

}  // namespace kv
