// The archive reader against archives made by the writer, some of them
// damaged by hand afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/zlb_archive.h"
#include "archive/zlb_writer.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;
using ::testing::Pair;

// A private folder for one test, removed with its content afterwards.
class TempFolder {
 public:
  // Uses TMPDIR when it is set and not empty, otherwise /tmp. mkdtemp replaces the six X
  // characters in place, which is why pattern must be a writable string.
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvarchiveXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code form of remove_all does not throw, so the destructor cannot throw. A failed
  // removal is ignored.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Returns text rather than a path, so tests can write tmp / "out/x" wherever a string is taken.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Deterministic bytes from a linear congruential step. Each byte is bits 16 to 23 of the state, so
// one seed always gives the same data.
Bytes Pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    b[i] = static_cast<uint8_t>(seed >> 16);
  }
  return b;
}

void WriteBytes(const std::string& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The trunc flag means a rewrite never leaves bytes of a longer earlier file behind.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Crc(const Bytes& b) {
  // crc32 with a null buffer returns the starting value. The whole buffer is then folded in, as
  // the archive does for member CRCs.
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
}

// The footer is the last 36 bytes, so the archive must be at least that long.
TZLBFooter FooterOf(const Bytes& archive) { return TZLBFooter::FromBytes(archive.data() + archive.size() - 36); }

void SetFooter(Bytes& archive, const TZLBFooter& f) { f.ToBytes(archive.data() + archive.size() - 36); }

// After a hand edit: makes the footer CRC match again, so only the edit shows.
void RefreshFooterCrc(Bytes& archive) {
  TZLBFooter f = FooterOf(archive);
  // The archive CRC covers every byte before the footer.
  f.ArchiveCRC = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), archive.data(), static_cast<uInt>(archive.size() - 36)));
  SetFooter(archive, f);
}

// Entry i of an archive built with a raw registry.
TZLBFileEntry RawEntry(const Bytes& archive, int i) {
  // A raw registry begins at RegistryOffset, with entries 532 bytes apart. This only fits archives
  // built with Build(false).
  return TZLBFileEntry::FromBytes(archive.data() + FooterOf(archive).RegistryOffset + i * 532);
}
void SetRawEntry(Bytes& archive, int i, const TZLBFileEntry& e) {
  e.ToBytes(archive.data() + FooterOf(archive).RegistryOffset + i * 532);
}

// Breaks a zlib stream at `offset`: the first deflate block gets the invalid
// block type 3.
void BreakStream(Bytes& archive, size_t offset) { archive[offset + 2] |= 0x06; }

// Returns the message of any std::exception thrown by f, or "(no error)" when f returns. Expected
// errors can then be compared as text.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Five members, the default fixture: text, stored binary, a larger member
// crossing several chunks, an empty one and one more.
ZlbWriter FiveMembers() {
  ZlbWriter w;
  w.Add("Readme.TXT", ToBytes("first member\n"));
  // The third argument true makes this member be stored, which later shows as a nonzero Stored.
  w.Add("raw.bin", Pattern(1000, 7), true);
  // Ten thousand bytes spans several 4096-byte chunks.
  w.Add("big.dat", Pattern(10000, 3));
  w.Add("empty.txt", {});
  w.Add("last.txt", ToBytes("the last one"));
  return w;
}

// Each test gets a fresh folder and a reader that starts with no archive open.
class ArchiveTest : public ::testing::Test {
 public:
  // Writes `bytes` as an archive file and opens it.
  std::string Put(const Bytes& bytes, const std::string& name = "test.DAT") {
    // Only writes the file and returns its path. Opening is left to the caller.
    std::string file = tmp / name;
    WriteBytes(file, bytes);
    return file;
  }
  TempFolder tmp;
  TZLBArchive zlib;
};

TEST_F(ArchiveTest, DefaultsAndClosedState) {
  EXPECT_EQ(zlib.CompressionLevel, TFileCompressionLevel::fcDefault);
  EXPECT_FALSE(zlib.ExtractWithPath);
  EXPECT_FALSE(zlib.CheckCRC);
  EXPECT_FALSE(zlib.SavePaths);
  EXPECT_FALSE(zlib.RecursePaths);
  EXPECT_EQ(ErrorOf([&] { zlib.GetFileCount(); }), "No archive is currently open");
  EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "out"); }), "No archive is currently open");
  // An empty name makes the open return false instead of throwing, and the reader stays closed.
  EXPECT_FALSE(zlib.OpenArchive(""));
  EXPECT_EQ(ErrorOf([&] { zlib.GetFileCount(); }), "No archive is currently open");
}

TEST_F(ArchiveTest, OpenReadsRegistryAndCloseForgetsIt) {
  std::string file = Put(FiveMembers().Build());
  int opened = 0;
  // The handler runs once per successful open and is passed the reader itself.
  zlib.OnArchiveOpened = [&](TZLBArchive& sender) {
    EXPECT_EQ(&sender, &zlib);
    ++opened;
  };
  ASSERT_TRUE(zlib.OpenArchive(file));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(zlib.FileName(), file);
  ASSERT_EQ(zlib.GetFileCount(), 5);
  TZLBFileEntry e;
  zlib.GetFileEntry(1, e);
  EXPECT_EQ(e.Name(), "raw.bin");
  EXPECT_EQ(e.Size, 1000);
  EXPECT_NE(e.Stored, 0);
  EXPECT_EQ(e.CRC, Crc(Pattern(1000, 7)));
  zlib.GetFileEntry(0, e);
  EXPECT_EQ(e.Name(), "Readme.TXT");
  EXPECT_EQ(e.Stored, 0);
  // With five members, both -1 and 5 are outside 0..4.
  for (int bad : {-1, 5})
    EXPECT_EQ(ErrorOf([&] { zlib.GetFileEntry(bad, e); }), "Index out of bounds") << bad;

  zlib.CloseArchive();
  EXPECT_EQ(zlib.FileName(), "");
  // Closing resets the footer fields, not just the file name.
  EXPECT_EQ(zlib.Footer().EntryCount, 0);
  EXPECT_EQ(zlib.Footer().ArchiveCRC, 0u);
  EXPECT_EQ(ErrorOf([&] { zlib.GetFileCount(); }), "No archive is currently open");
  // With no entries left after closing, any index is out of bounds.
  EXPECT_EQ(ErrorOf([&] { zlib.GetFileEntry(0, e); }), "Index out of bounds");
}

TEST_F(ArchiveTest, RawAndPackedRegistryGiveTheSameList) {
  ZlbWriter w = FiveMembers();
  // A member with a nested backslash path, so the path field is compared too.
  w.Add("in-folder.txt", ToBytes("x"), false, "sub\\folder");
  std::vector<Bytes> lists;
  for (bool packed : {false, true}) {
    // Build(false) writes raw 532-byte entries and Build(true) a packed stream. Both must decode
    // to byte-identical entries.
    std::string file = Put(w.Build(packed), packed ? "packed.DAT" : "raw.DAT");
    ASSERT_TRUE(zlib.OpenArchive(file));
    EXPECT_EQ(zlib.Footer().RegistryPacked, packed ? 1 : 0);
    Bytes all;
    for (int i = 0; i < zlib.GetFileCount(); ++i) {
      TZLBFileEntry e;
      zlib.GetFileEntry(i, e);
      uint8_t raw[532];
      e.ToBytes(raw);
      all.insert(all.end(), raw, raw + 532);
    }
    lists.push_back(all);
  }
  EXPECT_EQ(lists[0].size(), 6u * 532u);
  EXPECT_EQ(lists[0], lists[1]);
}

// Every way an open can fail; afterwards the archive is always closed.
TEST_F(ArchiveTest, OpenFailures) {
  const Bytes good = FiveMembers().Build(false);
  struct Case {
    const char* what;
    std::function<std::string(ArchiveTest&)> make;  // returns the file to open
    std::string error;
  };
  // Builds a case that edits one footer field and then refreshes the footer CRC. The CRC check
  // passes, and the registry checks meet the bad field.
  auto withFooter = [&](std::function<void(TZLBFooter&)> edit) {
    // good is captured by reference. It lives until the end of this test, past every call of make.
    return [&good, edit](ArchiveTest& t) {
      Bytes b = good;
      TZLBFooter f = FooterOf(b);
      edit(f);
      SetFooter(b, f);
      RefreshFooterCrc(b);
      return t.Put(b);
    };
  };
  const std::vector<Case> cases = {
      {"missing file", [](ArchiveTest& t) { return t.tmp / "nothing.DAT"; }, "Archive file not found"},
      {"a folder", [](ArchiveTest& t) { return t.tmp.path().string(); }, "Archive file not found"},
      {"empty file", [](ArchiveTest& t) { return t.Put({}); }, "The archive file appears to be corrupted"},
      {"shorter than a footer", [](ArchiveTest& t) { return t.Put(Bytes(35, 0)); },
       "The archive file appears to be corrupted"},
      {"footer CRC wrong",
       [&good](ArchiveTest& t) {
         Bytes b = good;
         b[5] ^= 1;  // member data changed, footer left alone
         return t.Put(b);
       },
       "The archive file appears to be corrupted"},
      {"packed registry stream broken",
       [](ArchiveTest& t) {
         Bytes b = FiveMembers().Build(true);
         // In a packed archive, RegistryOffset is where the registry's zlib stream starts.
         BreakStream(b, static_cast<size_t>(FooterOf(b).RegistryOffset));
         RefreshFooterCrc(b);
         return t.Put(b);
       },
       "Unable to read archive file list"},
      {"raw registry read as packed", withFooter([](TZLBFooter& f) { f.RegistryPacked = 1; }),
       "Unable to read archive file list"},
      {"negative EntryCount", withFooter([](TZLBFooter& f) { f.EntryCount = -1; }),
       "Unable to read archive file list"},
      {"EntryCount beyond the file", withFooter([](TZLBFooter& f) { f.EntryCount = 6; }),
       "Unable to read archive file list"},
      {"huge packed EntryCount", withFooter([](TZLBFooter& f) {
         // A count near the int32 maximum with a packed registry must fail with the list error.
         f.EntryCount = 0x7FFFFFFF;
         f.RegistryPacked = 1;
       }),
       "Unable to read archive file list"},
      {"negative RegistryOffset", withFooter([](TZLBFooter& f) { f.RegistryOffset = -532; }),
       "Unable to read archive file list"},
      {"RegistryOffset past the end", withFooter([](TZLBFooter& f) { f.RegistryOffset = 0x7FFFFFF0; }),
       "Unable to read archive file list"},
  };
  // After every failure, the file name is empty and the count reports no open archive.
  for (const Case& c : cases) {
    std::string file = c.make(*this);
    EXPECT_EQ(ErrorOf([&] { zlib.OpenArchive(file); }), c.error) << c.what;
    EXPECT_EQ(zlib.FileName(), "") << c.what;
    EXPECT_EQ(ErrorOf([&] { zlib.GetFileCount(); }), "No archive is currently open") << c.what;
  }
}

TEST_F(ArchiveTest, OpenFailsWhenFileCannotBeRead) {
  // Permission bits do not stop root, so the unreadable case cannot be made.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  std::string file = Put(FiveMembers().Build());
  ::chmod(file.c_str(), 0);
  EXPECT_EQ(ErrorOf([&] { zlib.OpenArchive(file); }), "Unable to open file (" + file + ")");
}

TEST_F(ArchiveTest, FailingOpenedHandlerFailsTheOpen) {
  std::string file = Put(FiveMembers().Build());
  zlib.OnArchiveOpened = [](TZLBArchive&) { throw std::runtime_error("handler"); };
  // An exception from the opened handler is reported as the list error, and the archive is left
  // closed.
  EXPECT_EQ(ErrorOf([&] { zlib.OpenArchive(file); }), "Unable to read archive file list");
  EXPECT_EQ(ErrorOf([&] { zlib.GetFileCount(); }), "No archive is currently open");
}

TEST_F(ArchiveTest, ExtractsEveryMemberExactly) {
  ZlbWriter w;
  // Three full 4096-byte chunks and a partial one of 17 bytes.
  const Bytes big = Pattern(3 * 4096 + 17, 9);
  const Bytes raw = Pattern(5000, 11);
  w.Add("Big.DAT", big);
  w.Add("Stored.BIN", raw, true);
  w.Add("Empty.txt", {});
  // Empty members, both packed and stored, must still create zero-length files.
  w.Add("EmptyStored.txt", {}, true);
  w.Add("text.TXT", ToBytes("hello"), false, "", 1);
  ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
  std::vector<std::string> extracted;
  zlib.OnFileExtracted = [&](const std::string& f) { extracted.push_back(f); };
  const std::string dest = tmp / "out/";
  zlib.ExtractArchive(dest);
  EXPECT_EQ(ReadBytes(tmp / "out/Big.DAT"), big);
  EXPECT_EQ(ReadBytes(tmp / "out/Stored.BIN"), raw);
  EXPECT_TRUE(fs::is_regular_file(tmp / "out/Empty.txt"));
  EXPECT_EQ(fs::file_size(tmp / "out/Empty.txt"), 0u);
  EXPECT_EQ(fs::file_size(tmp / "out/EmptyStored.txt"), 0u);
  EXPECT_EQ(ReadBytes(tmp / "out/text.TXT"), ToBytes("hello"));
  EXPECT_THAT(extracted, ElementsAre(dest + "Big.DAT", dest + "Stored.BIN", dest + "Empty.txt",
                                     dest + "EmptyStored.txt", dest + "text.TXT"));
  // The archive stays open and can be extracted again.
  EXPECT_EQ(zlib.GetFileCount(), 5);
  // The second extraction checks member CRCs, and all of them match.
  zlib.CheckCRC = true;
  zlib.ExtractArchive(tmp / "again");
  EXPECT_EQ(ReadBytes(tmp / "again/Big.DAT"), big);
}

// On Linux, ru_maxrss is the peak resident size in kilobytes. The peak never falls, so a
// difference shows how much it rose.
long MaxRssKb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A 48 MiB member goes to disk without the reader's memory growing with it.
// The archive is built by hand from a zlib stream made piece by piece, so
// the test itself never holds the member either.
TEST_F(ArchiveTest, LargeMemberPassesThroughFixedBuffers) {
  // 48 << 20 is 48 MiB.
  constexpr size_t kSize = 48u << 20;
  // One MiB of zeros is fed 48 times, so the test never holds the whole member.
  const Bytes zeros(1 << 20, 0);
  Bytes archive;
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint8_t out[16384];
  // Runs 49 times. The first 48 passes feed a MiB each, and the pass with fed equal to kSize feeds
  // nothing and finishes the stream.
  for (size_t fed = 0; fed <= kSize; fed += zeros.size()) {
    const bool last = fed == kSize;
    zs.next_in = const_cast<Bytef*>(zeros.data());
    zs.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
    if (!last) crc = crc32(crc, zeros.data(), static_cast<uInt>(zeros.size()));
    // Keeps draining while deflate fills the whole output buffer, since a full buffer may mean
    // more output is waiting.
    do {
      zs.next_out = out;
      zs.avail_out = sizeof out;
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      archive.insert(archive.end(), out, out + (sizeof out - zs.avail_out));
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  TZLBFileEntry e;
  e.SetName("zeros.bin");
  e.Size = static_cast<int32_t>(kSize);
  e.CRC = static_cast<uint32_t>(crc);
  TZLBFooter f;
  f.EntryCount = 1;
  // The registry, one raw entry, follows the stream directly.
  f.RegistryOffset = static_cast<int32_t>(archive.size());
  // Room for one 532-byte entry and the 36-byte footer.
  archive.resize(archive.size() + 532 + 36);
  e.ToBytes(archive.data() + f.RegistryOffset);
  SetFooter(archive, f);
  RefreshFooterCrc(archive);
  ASSERT_TRUE(zlib.OpenArchive(Put(archive)));

  // A second pass with a progress handler checks that reporting progress does not buffer the
  // member either.
  for (bool listening : {false, true}) {
    if (listening) zlib.OnProgress = [](const std::string&, int) {};
    zlib.CheckCRC = true;
    const long before = MaxRssKb();
    zlib.ExtractArchive(tmp / "out");
    // The peak may grow by less than 8 MiB, a sixth of the member size.
    EXPECT_LT(MaxRssKb() - before, 8 * 1024) << "peak grew by KiB";
    EXPECT_EQ(fs::file_size(tmp / "out/zeros.bin"), kSize);
  }
}

TEST_F(ArchiveTest, EmptyArchiveOpensAndExtractsNothing) {
  ASSERT_TRUE(zlib.OpenArchive(Put(ZlbWriter().Build())));
  EXPECT_EQ(zlib.GetFileCount(), 0);
  std::vector<std::pair<std::string, int>> progress;
  zlib.OnProgress = [&](const std::string& m, int p) { progress.emplace_back(m, p); };
  zlib.ExtractArchive(tmp / "out");
  // With no members, the destination folder is not even created.
  EXPECT_FALSE(fs::exists(tmp / "out"));
  // The only report is the final one, naming the archive at 0 %.
  EXPECT_THAT(progress, ElementsAre(Pair(zlib.FileName(), 0)));
}

TEST_F(ArchiveTest, BrokenFourthMemberFailsWithIndexThree) {
  ZlbWriter w;
  for (int i = 0; i < 5; ++i) w.Add("m" + std::to_string(i), Pattern(6000, static_cast<uint32_t>(i)));
  Bytes b = w.Build(false);
  // Entry 3's Offset is where member 3's stream begins.
  BreakStream(b, static_cast<size_t>(RawEntry(b, 3).Offset));
  RefreshFooterCrc(b);
  ASSERT_TRUE(zlib.OpenArchive(Put(b)));
  int extracted = 0;
  zlib.OnFileExtracted = [&](const std::string&) { ++extracted; };
  EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "out"); }), "File (3) is corrupt");
  // Members 0 to 2 were written whole before the failure, and member 4 is never attempted.
  EXPECT_EQ(extracted, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ReadBytes(tmp / ("out/m" + std::to_string(i))), Pattern(6000, static_cast<uint32_t>(i))) << i;
  EXPECT_FALSE(fs::exists(tmp / "out/m4"));
  EXPECT_EQ(zlib.GetFileCount(), 5);  // the archive stays open
}

TEST_F(ArchiveTest, MemberCrcCheckedOnlyWhenAsked) {
  // Runs once for a packed member and once for a stored one, since both paths must check the CRC.
  for (bool stored : {false, true}) {
    ZlbWriter w;
    w.Add("a.txt", ToBytes("alpha"), stored);
    Bytes b = w.Build(false);
    TZLBFileEntry e = RawEntry(b, 0);
    // Only the recorded CRC changes, and the data stays intact.
    e.CRC ^= 0x1000;
    SetRawEntry(b, 0, e);
    RefreshFooterCrc(b);
    ASSERT_TRUE(zlib.OpenArchive(Put(b)));
    zlib.CheckCRC = false;
    zlib.ExtractArchive(tmp / "off");
    EXPECT_EQ(ReadBytes(tmp / "off/a.txt"), ToBytes("alpha"));
    zlib.CheckCRC = true;
    // TestArchive applies the same check as an extraction with CheckCRC on.
    EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "on"); }), "File (0) is corrupt") << stored;
    EXPECT_EQ(ErrorOf([&] { zlib.TestArchive(); }), "File (0) is corrupt") << stored;
  }
}

// Members whose entries do not describe readable data.
TEST_F(ArchiveTest, DamagedEntriesAreCorrupt) {
  struct Case {
    const char* what;
    std::function<void(TZLBFileEntry&, const Bytes&)> edit;
  };
  const std::vector<Case> cases = {
      {"negative size", [](TZLBFileEntry& e, const Bytes&) { e.Size = -5; }},
      {"negative offset", [](TZLBFileEntry& e, const Bytes&) { e.Offset = -1; }},
      {"stored data running into the footer",
       [](TZLBFileEntry& e, const Bytes& b) { e.Size = static_cast<int32_t>(b.size()) - 36 - e.Offset + 10; }},
      {"offset past the end", [](TZLBFileEntry& e, const Bytes&) { e.Offset = 0x7FFFFF00; }},
      {"zlib stream shorter than Size",
       [](TZLBFileEntry& e, const Bytes& b) {
         // Copying entry 0 whole also copies its offset and stored flag. Entry 1 then reads member
         // 0's 4-byte stream while expecting 100000 bytes.
         e = RawEntry(b, 0);  // member 0's stream holds 4 bytes
         e.Size = 100000;
       }},
  };
  for (const Case& c : cases) {
    ZlbWriter w;
    w.Add("fine.txt", ToBytes("fine"));
    w.Add("bad.bin", ToBytes("stored bytes"), true);
    Bytes b = w.Build(false);
    TZLBFileEntry e = RawEntry(b, 1);
    c.edit(e, b);
    SetRawEntry(b, 1, e);
    RefreshFooterCrc(b);
    ASSERT_TRUE(zlib.OpenArchive(Put(b))) << c.what;
    // Member 0 is fine, so the message names index 1.
    EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "out"); }), "File (1) is corrupt") << c.what;
    EXPECT_EQ(ErrorOf([&] { zlib.TestArchive(); }), "File (1) is corrupt") << c.what;
  }
}

// Names and paths that would leave the destination folder are refused, and
// nothing appears outside it.
TEST_F(ArchiveTest, HostileNamesAndPathsAreRefused) {
  struct Case {
    std::string name, path;
  };
  // Empty names, dot names, names holding separators or a zero byte, paths climbing with .., and
  // absolute paths.
  const std::vector<Case> cases = {
      {"", ""},
      {"..", ""},
      {".", ""},
      {"../evil.txt", ""},
      {"..\\evil.txt", ""},
      {"sub/evil.txt", ""},
      {std::string("evil\0.txt", 9), ""},
      {"evil.txt", ".."},
      {"evil.txt", "../up"},
      {"evil.txt", "..\\up"},
      {"evil.txt", "a\\..\\..\\up"},
      {"evil.txt", "a/./../../up"},
      {"evil.txt", "/tmp"},
      {"evil.txt", "\\tmp"},
      {"evil.txt", std::string("a\0b", 3)},
  };
  // The destination is one level deep, so a one-step escape would still land inside tmp, where the
  // scan below finds it.
  fs::create_directories(tmp / "dest/inner");
  for (const Case& c : cases) {
    ZlbWriter w;
    w.Add(c.name, ToBytes("evil"), false, c.path);
    ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
    // ExtractWithPath is on, so the stored paths are used.
    zlib.ExtractWithPath = true;
    EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "dest/inner"); }), "File (0) is corrupt")
        << "name '" << c.name << "' path '" << c.path << "'";
  }
  std::set<std::string> found;
  // Scans the whole temporary folder by file name, including the archives written there.
  for (const auto& e : fs::recursive_directory_iterator(tmp.path())) found.insert(e.path().filename().string());
  EXPECT_EQ(found.count("evil.txt"), 0u);
  EXPECT_EQ(found.count("up"), 0u);
  EXPECT_TRUE(fs::is_empty(tmp / "dest/inner"));
}

TEST_F(ArchiveTest, PathIsUsedOnlyWithExtractWithPath) {
  ZlbWriter w;
  // Doubled and trailing backslashes collapse, giving sub/deeper.
  w.Add("a.txt", ToBytes("a"), false, "sub\\\\deeper\\");
  w.Add("b.txt", ToBytes("b"), true, "../outside");  // harmless while paths are ignored
  ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
  zlib.ExtractArchive(tmp / "flat");
  EXPECT_EQ(ReadBytes(tmp / "flat/a.txt"), ToBytes("a"));
  EXPECT_EQ(ReadBytes(tmp / "flat/b.txt"), ToBytes("b"));

  // A new writer without b.txt, because with paths on its parent path would be refused.
  ZlbWriter w2;
  w2.Add("a.txt", ToBytes("a"), false, "sub\\\\deeper\\");
  // The leading "./" is dropped, giving sub.
  w2.Add("c.txt", ToBytes("c"), false, "./sub/");
  ASSERT_TRUE(zlib.OpenArchive(Put(w2.Build())));
  zlib.ExtractWithPath = true;
  std::vector<std::string> extracted;
  zlib.OnFileExtracted = [&](const std::string& f) { extracted.push_back(f); };
  zlib.ExtractArchive(tmp / "tree");
  EXPECT_EQ(ReadBytes(tmp / "tree/sub/deeper/a.txt"), ToBytes("a"));
  EXPECT_EQ(ReadBytes(tmp / "tree/sub/c.txt"), ToBytes("c"));
  // The event names the destination text and the name, never the path.
  EXPECT_THAT(extracted, ElementsAre(tmp / "tree" + "a.txt", tmp / "tree" + "c.txt"));
}

TEST_F(ArchiveTest, DestinationSeparatorsCollapse) {
  ZlbWriter w;
  w.Add("Name.Kept", ToBytes("x"));
  ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
  std::vector<std::string> extracted;
  zlib.OnFileExtracted = [&](const std::string& f) { extracted.push_back(f); };
  // Backslashes count as separators, and a trailing run of them is ignored.
  const std::string trailing = tmp.path().string() + "\\out\\\\";
  zlib.ExtractArchive(trailing);
  EXPECT_TRUE(fs::is_regular_file(tmp / "out/Name.Kept"));
  // The name's case is kept as stored.
  EXPECT_FALSE(fs::exists(tmp / "out/name.kept"));
  // Mixed and repeated separators collapse, giving a/b/c.
  const std::string inner = tmp.path().string() + "\\\\a\\\\\\b//c\\";
  zlib.ExtractArchive(inner);
  EXPECT_TRUE(fs::is_regular_file(tmp / "a/b/c/Name.Kept"));
  // The event repeats the destination exactly as it was passed, followed by the name.
  EXPECT_THAT(extracted, ElementsAre(trailing + "Name.Kept", inner + "Name.Kept"));
}

TEST_F(ArchiveTest, ExistingTargetsAndReplaceHandler) {
  ZlbWriter w;
  w.Add("t.txt", ToBytes("new"));
  ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
  fs::create_directories(tmp / "out");
  WriteBytes(tmp / "out/t.txt", ToBytes("old and longer"));
  // The shorter new content replaces the file whole, with no tail of the old bytes left.
  zlib.ExtractArchive(tmp / "out");  // no handler: overwritten
  EXPECT_EQ(ReadBytes(tmp / "out/t.txt"), ToBytes("new"));

  WriteBytes(tmp / "out/t.txt", ToBytes("old"));
  std::vector<std::string> asked;
  int extracted = 0;
  bool answer = false;
  // The handler is asked with replace set to false and may turn it on.
  zlib.OnReplaceFile = [&](const std::string& f, bool& replace) {
    asked.push_back(f);
    EXPECT_FALSE(replace);
    replace = answer;
  };
  zlib.OnFileExtracted = [&](const std::string&) { ++extracted; };
  zlib.ExtractArchive(tmp / "out");
  EXPECT_EQ(ReadBytes(tmp / "out/t.txt"), ToBytes("old"));
  // A declined replace leaves the file and fires no extracted event.
  EXPECT_EQ(extracted, 0);
  answer = true;
  zlib.ExtractArchive(tmp / "out");
  EXPECT_EQ(ReadBytes(tmp / "out/t.txt"), ToBytes("new"));
  EXPECT_EQ(extracted, 1);
  EXPECT_THAT(asked, ElementsAre(tmp / "out/t.txt", tmp / "out/t.txt"));
  fs::remove(tmp / "out/t.txt");
  // A target that does not exist is written without asking.
  zlib.ExtractArchive(tmp / "out");  // absent target: handler not asked
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ArchiveTest, SymbolicLinksInTheDestinationAreNotFollowed) {
  fs::create_directories(tmp / "dest");
  fs::create_directories(tmp / "outside");
  WriteBytes(tmp / "outside/victim.txt", ToBytes("untouched"));
  WriteBytes(tmp / "outside/shared.txt", ToBytes("untouched"));
  // A file symlink, a folder symlink and a hard link, each pointing outside dest.
  fs::create_symlink(tmp / "outside/victim.txt", tmp / "dest/victim.txt");
  fs::create_directory_symlink(tmp / "outside", tmp / "dest/sub");
  fs::create_hard_link(tmp / "outside/shared.txt", tmp / "dest/shared.txt");

  ZlbWriter w;
  w.Add("victim.txt", ToBytes("evil"));
  ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
  // Only the start is compared, since more text follows the quoted name.
  EXPECT_THAT(ErrorOf([&] { zlib.ExtractArchive(tmp / "dest"); }),
              ::testing::StartsWith("Cannot create file \"" + tmp / "dest/victim.txt" + "\""));

  // A hard link is replaced by a fresh file; the other name keeps its bytes.
  ZlbWriter w1;
  w1.Add("shared.txt", ToBytes("new"));
  ASSERT_TRUE(zlib.OpenArchive(Put(w1.Build())));
  // The hard link is replaced by a new file, so outside/shared.txt keeps its bytes.
  zlib.ExtractArchive(tmp / "dest");
  EXPECT_EQ(ReadBytes(tmp / "dest/shared.txt"), ToBytes("new"));
  EXPECT_EQ(ReadBytes(tmp / "outside/shared.txt"), ToBytes("untouched"));

  ZlbWriter w2;
  w2.Add("new.txt", ToBytes("evil"), false, "sub");
  ASSERT_TRUE(zlib.OpenArchive(Put(w2.Build())));
  zlib.ExtractWithPath = true;
  // The sub folder is a symlink, so creating the path through it fails.
  EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "dest"); }), "Unable to create destination path");

  EXPECT_EQ(ReadBytes(tmp / "outside/victim.txt"), ToBytes("untouched"));
  EXPECT_FALSE(fs::exists(tmp / "outside/new.txt"));
}

TEST_F(ArchiveTest, DestinationThatCannotBeMade) {
  ZlbWriter w;
  w.Add("a.txt", ToBytes("a"));
  ASSERT_TRUE(zlib.OpenArchive(Put(w.Build())));
  WriteBytes(tmp / "file", ToBytes("a file, not a folder"));
  // A path through a plain file and an empty destination both fail with the same message.
  EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "file/sub"); }), "Unable to create destination path");
  EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(""); }), "Unable to create destination path");
}

TEST_F(ArchiveTest, ArchiveRemovedAfterOpen) {
  std::string file = Put(FiveMembers().Build());
  ASSERT_TRUE(zlib.OpenArchive(file));
  fs::remove(file);
  // The archive file is opened again at extraction time, so a removed file fails then.
  EXPECT_EQ(ErrorOf([&] { zlib.ExtractArchive(tmp / "out"); }), "Unable to open file (" + file + ")");
}

TEST_F(ArchiveTest, ProgressReports) {
  ZlbWriter w;
  // Ten empty members give a registry larger than one 4096-byte chunk.
  for (int i = 0; i < 10; ++i) w.Add("e" + std::to_string(i), {});  // 5,320 registry bytes
  w.Add("m.bin", Pattern(10000, 1));
  const std::string file = Put(w.Build(true));
  std::vector<std::pair<std::string, int>> progress;
  zlib.OnProgress = [&](const std::string& m, int p) { progress.emplace_back(m, p); };
  ASSERT_TRUE(zlib.OpenArchive(file));
  // Closing the previous (none) reports an empty name; 11 entries are 5,852
  // bytes: 4,096 (70 %) then the rest.
  EXPECT_THAT(progress, ElementsAre(Pair("", 0), Pair("Extracting archive registry", 70),
                                    Pair("Extracting archive registry", 100), Pair(file, 0)));
  progress.clear();
  zlib.ExtractArchive(tmp / "out");
  // 4,096 / 10,000 = 40.96 %, 8,192 = 81.92 %.
  EXPECT_THAT(progress, ElementsAre(Pair("Extracting m.bin", 41), Pair("Extracting m.bin", 82),
                                    Pair("Extracting m.bin", 100), Pair(file, 0)));
  progress.clear();
  zlib.CloseArchive();
  EXPECT_THAT(progress, ElementsAre(Pair("", 0)));
}

TEST(ZlbArchiveRounding, HalvesGoToEven) {
  // Each pair is part and whole, with the expected percent. 1/200 is 0.5 and gives 0, 3/200 is 1.5
  // and gives 2, 5/200 is 2.5 and gives 2, and 3/8 is 37.5 and gives 38. A whole of 0 gives 0.
  const std::vector<std::pair<std::pair<int64_t, int64_t>, int>> cases = {
      {{1, 200}, 0},  {{3, 200}, 2},  {{5, 200}, 2},  {{1, 8}, 12},       {{3, 8}, 38},
      {{2, 3}, 67},   {{1, 3}, 33},   {{0, 7}, 0},    {{4096, 4096}, 100}, {{4096, 10000}, 41},
      {{199, 400}, 50}, {{1, 0}, 0},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(TZLBArchive::RoundPercent(in.first, in.second), want) << in.first << "/" << in.second;
}

TEST_F(ArchiveTest, StreamCrcCoversAllButTheTail) {
  // Twenty-five thousand bytes covers more than two CRC blocks.
  const Bytes data = Pattern(25000, 5);  // more than two CRC blocks
  const std::string file = tmp / "data.bin";
  WriteBytes(file, data);
  int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::lseek(fd, 123, SEEK_SET);
  // The second argument is the number of trailing bytes left out, 36 being the footer size.
  EXPECT_EQ(zlib.StreamCRC32(fd, 0), Crc(data));
  EXPECT_EQ(zlib.StreamCRC32(fd, 36), Crc(Bytes(data.begin(), data.end() - 36)));
  // The file position is restored after the CRC is computed.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 123);
  ::close(fd);
}

TEST_F(ArchiveTest, ListFolderFiles) {
  fs::create_directories(tmp / "top/sub/deeper");
  WriteBytes(tmp / "top/a.txt", {});
  // Names starting with a dot are listed too.
  WriteBytes(tmp / "top/.hidden", {});
  WriteBytes(tmp / "top/sub/b.txt", {});
  WriteBytes(tmp / "top/sub/deeper/c.txt", {});
  const std::string top = tmp / "top";
  auto list = [&](bool recurse, bool savePaths) {
    zlib.RecursePaths = recurse;
    zlib.SavePaths = savePaths;
    // The list is appended to, so the existing "kept" stays first.
    std::vector<std::string> out = {"kept"};
    // A trailing backslash on the folder still gives paths joined with a single slash.
    zlib.ListFolderFiles(top + "\\", out);
    return out;
  };
  using ::testing::UnorderedElementsAre;
  EXPECT_THAT(list(false, false), ElementsAre("kept", ::testing::_, ::testing::_));
  EXPECT_THAT(list(false, false), UnorderedElementsAre("kept", top + "/a.txt", top + "/.hidden"));
  // SavePaths adds folders to the list. RecursePaths alone adds only files from deeper levels.
  EXPECT_THAT(list(false, true), UnorderedElementsAre("kept", top + "/a.txt", top + "/.hidden", top + "/sub"));
  // Deeper levels come before the folder above them.
  std::vector<std::string> all = list(true, true);
  // Seven entries: kept, three files and two folders at the top, plus c.txt.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[1], top + "/sub/deeper/c.txt");
  EXPECT_THAT(std::vector<std::string>(all.begin() + 2, all.begin() + 4),
              UnorderedElementsAre(top + "/sub/b.txt", top + "/sub/deeper"));
  EXPECT_THAT(std::vector<std::string>(all.begin() + 4, all.end()),
              UnorderedElementsAre(top + "/a.txt", top + "/.hidden", top + "/sub"));
  EXPECT_THAT(list(true, false), UnorderedElementsAre("kept", top + "/sub/deeper/c.txt", top + "/sub/b.txt",
                                                      top + "/a.txt", top + "/.hidden"));
}

TEST_F(ArchiveTest, TempArchiveNameIsAFreshFile) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  std::string a, b;
  zlib.GetTempArchiveName(a);
  zlib.GetTempArchiveName(b);
  // Restores the earlier TMPDIR, or removes it if it was unset.
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  EXPECT_NE(a, b);
  for (const std::string& n : {a, b}) {
    EXPECT_EQ(fs::path(n).parent_path(), tmp.path());
    EXPECT_EQ(fs::path(n).filename().string().rfind("ZLB", 0), 0u) << n;
    EXPECT_TRUE(fs::is_regular_file(n));
    // Each name is created at once as an empty file, which is why two calls give two different
    // names.
    EXPECT_EQ(fs::file_size(n), 0u);
  }
}

TEST_F(ArchiveTest, TestArchivePassesAGoodArchiveAndWritesNothing) {
  ASSERT_TRUE(zlib.OpenArchive(Put(FiveMembers().Build())));
  zlib.TestArchive();
  // Only test.DAT is in the folder, so testing wrote no member files.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kv
