// Runs the built kvarc the way scripts do and checks its output and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/zlb_archive.h"
#include "archive/zlb_writer.h"

extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;

// Outcome of one kvarc run: code stays -1 when the spawn fails or the child does not exit
// normally, e.g. when a signal kills it; out and err hold what the child wrote to its redirected
// stdout and stderr.
struct Result {
  int code = -1;
  std::string out, err;
};

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Each test gets its own fresh directory from mkdtemp under /tmp, removed with everything in it
// after the test; P builds paths inside it.
class KvarcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/kvarctestXXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }

  // Spawns the binary at KVARC_PATH with args, sends its stdout and stderr to .stdout and .stderr
  // in the test directory (truncated on every run), waits for it and reads both files back. argv
  // points into the strings of the by-value args, so they live until the call returns.
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), KVARC_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = P(".stdout"), err = P(".stderr");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Result r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }

  fs::path dir;
};

// Formats the zlib CRC-32 of s, started from 0, as eight lowercase hex digits, the form the l
// command prints in its last column.
std::string CrcHex(const std::string& s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x",
                static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()))));
  return buf;
}

// Builds the same two-file archive twice, once compressed and once with --store and
// --raw-registry, and checks that l, t and x agree with the inputs each time; the second pass
// overwrites t.DAT and out.
TEST_F(KvarcTest, CreateListTestExtract) {
  const std::string a = "alpha\n", b(9000, 'b');
  fs::create_directories(dir / "src");
  Spit(P("src/Alpha.TXT"), a);
  Spit(P("src/b.bin"), b);
  for (bool store : {false, true}) {
    std::vector<std::string> args = {"c"};
    if (store) args.insert(args.end(), {"--store", "--raw-registry"});
    args.insert(args.end(), {P("t.DAT"), P("src/Alpha.TXT"), P("src/b.bin")});
    Result c = Run(args);
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.err, "");

    Result l = Run({"l", P("t.DAT")});
    EXPECT_EQ(l.code, 0);
    const std::string s = store ? "1" : "0";
    // One tab-separated line per member: index, bare file name with its case kept and folder
    // dropped, size, stored flag and CRC, e.g. "0\tAlpha.TXT\t6\t0\t..." in the compressed pass.
    EXPECT_EQ(l.out, "0\tAlpha.TXT\t6\t" + s + "\t" + CrcHex(a) + "\n" + "1\tb.bin\t9000\t" + s + "\t" + CrcHex(b) + "\n");

    TZLBArchive zlib;
    ASSERT_TRUE(zlib.OpenArchive(P("t.DAT")));
    // --raw-registry shows in the footer: RegistryPacked is 0 in the stored pass and 1 otherwise.
    EXPECT_EQ(zlib.Footer().RegistryPacked, store ? 0 : 1);

    Result t = Run({"t", P("t.DAT")});
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.out, "ok\n");

    Result x = Run({"x", "--check-crc", P("t.DAT"), P("out")});
    EXPECT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(Slurp(P("out/Alpha.TXT")), a);
    EXPECT_EQ(Slurp(P("out/b.bin")), b);
  }
}

// The member carries the folder "lev\\one" with a backslash separator: plain x puts f.txt straight
// into the target, --with-path recreates it as lev/one below the target.
TEST_F(KvarcTest, ExtractWithPath) {
  ZlbWriter w;
  w.Add("f.txt", {'f'}, false, "lev\\one");
  w.WriteFile(P("p.DAT"));
  EXPECT_EQ(Run({"x", P("p.DAT"), P("flat")}).code, 0);
  EXPECT_TRUE(fs::exists(dir / "flat/f.txt"));
  EXPECT_EQ(Run({"x", "--with-path", P("p.DAT"), P("tree")}).code, 0);
  EXPECT_TRUE(fs::exists(dir / "tree/lev/one/f.txt"));
}

TEST_F(KvarcTest, FailuresPrintTheReadersText) {
  ZlbWriter w;
  w.Add("a.txt", {'a', 'b'});
  std::vector<uint8_t> bytes = w.Build(false);
  // Member 0's CRC (registry entry field at 524) no longer matches.
  TZLBFooter f = TZLBFooter::FromBytes(bytes.data() + bytes.size() - 36);
  // One byte of the member's CRC is flipped, then the archive CRC over every byte before the
  // 36-byte footer is recomputed and written back, so the whole-archive check still passes and
  // only the per-member check can fail.
  bytes[static_cast<size_t>(f.RegistryOffset) + 524] ^= 0xFF;
  f.ArchiveCRC = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 36)));
  f.ToBytes(bytes.data() + bytes.size() - 36);
  Spit(P("bad.DAT"), std::string(bytes.begin(), bytes.end()));
  Spit(P("short.DAT"), "tiny");

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"t", P("bad.DAT")}, "File (0) is corrupt\n"},
      {{"x", "--check-crc", P("bad.DAT"), P("out")}, "File (0) is corrupt\n"},
      {{"l", P("missing.DAT")}, "Archive file not found\n"},
      {{"t", P("short.DAT")}, "The archive file appears to be corrupted\n"},
  };
  // Every failure must exit with 1, print exactly the reader's message on stderr and nothing on
  // stdout.
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.code, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  // Without --check-crc the same member extracts.
  EXPECT_EQ(Run({"x", P("bad.DAT"), P("out2")}).code, 0);
}

TEST_F(KvarcTest, BadUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"z", P("a.DAT")},
      {"l"},
      {"l", P("a.DAT"), P("b.DAT")},
      {"x", P("a.DAT")},
      {"x", "--store", P("a.DAT"), P("out")},
      {"c"},
      {"t"},
  };
  // None of these paths exist, so each case must be rejected as usage before any file is opened:
  // exit code 2 and stderr starting with the usage text. Cases cover no arguments, an unknown
  // command, too few or too many operands, and an option x does not take.
  for (const auto& args : cases) {
    Result r = Run(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args);
    EXPECT_THAT(r.err, ::testing::StartsWith("usage: kvarc")) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace kv
