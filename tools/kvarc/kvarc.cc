// kvarc: the archive tool.
//   kvarc c [--store] [--raw-registry] ARCHIVE FILE...   create
//   kvarc l ARCHIVE                                      list
//   kvarc x [--check-crc] [--with-path] ARCHIVE DIR      extract
//   kvarc t ARCHIVE                                      test every member's CRC
// Exit 0 on success, 1 on failure (the reader's text on stderr), 2 on bad usage.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zlb_archive.h"
#include "archive/zlb_writer.h"

namespace {

const char kUsage[] =
    "usage: kvarc c [--store] [--raw-registry] ARCHIVE FILE...\n"
    "       kvarc l ARCHIVE\n"
    "       kvarc x [--check-crc] [--with-path] ARCHIVE DIR\n"
    "       kvarc t ARCHIVE\n";

// Exit code 2 marks bad usage.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Splits args into the allowed flags (each at most once) and the rest.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
               std::vector<std::string>& flags, std::vector<std::string>& rest) {
  // A lone "--" ends flag parsing; after it, and for any argument not starting with "--",
  // arguments go to rest. An unknown "--" option makes the whole parse fail.
  bool flagsDone = false;
  for (const std::string& a : args) {
    if (!flagsDone && a == "--") {
      flagsDone = true;
    } else if (!flagsDone && a.size() > 2 && a.compare(0, 2, "--") == 0) {
      bool ok = false;
      for (const std::string& f : allowed) ok = ok || f == a;
      if (!ok) return false;
      flags.push_back(a);
    } else {
      rest.push_back(a);
    }
  }
  return true;
}

bool Has(const std::vector<std::string>& flags, const char* f) {
  for (const std::string& x : flags)
    if (x == f) return true;
  return false;
}

// rest[0] is the archive and the remaining entries are the input files. Each file is added under
// its bare file name, with no directory. With only an archive name, an archive with no files is
// written. Passing --raw-registry turns off WriteFile's second argument.
int Create(const std::vector<std::string>& flags, const std::vector<std::string>& rest) {
  kv::ZlbWriter writer;
  bool store = Has(flags, "--store");
  for (size_t i = 1; i < rest.size(); ++i)
    writer.AddFile(std::filesystem::path(rest[i]).filename().string(), rest[i], store);
  writer.WriteFile(rest[0], !Has(flags, "--raw-registry"));
  return 0;
}

// Prints one tab-separated line per member: index, name, size, 1 if stored else 0, and the CRC as
// eight hex digits.
int List(const std::string& archive) {
  kv::TZLBArchive zlib;
  zlib.OpenArchive(archive);
  int32_t count = zlib.GetFileCount();
  for (int32_t i = 0; i < count; ++i) {
    kv::TZLBFileEntry e;
    zlib.GetFileEntry(i, e);
    std::printf("%d\t%s\t%d\t%d\t%08x\n", i, e.Name().c_str(), e.Size, e.Stored != 0 ? 1 : 0, e.CRC);
  }
  return 0;
}

// CheckCRC and ExtractWithPath are set before the archive is opened and extracted.
int Extract(const std::vector<std::string>& flags, const std::string& archive, const std::string& dir) {
  kv::TZLBArchive zlib;
  zlib.CheckCRC = Has(flags, "--check-crc");
  zlib.ExtractWithPath = Has(flags, "--with-path");
  zlib.OpenArchive(archive);
  zlib.ExtractArchive(dir);
  return 0;
}

// "ok" is printed only when TestArchive returns. An exception from any step goes to main's
// handler, which exits with 1.
int Test(const std::string& archive) {
  kv::TZLBArchive zlib;
  zlib.OpenArchive(archive);
  zlib.TestArchive();
  std::puts("ok");
  return 0;
}

}  // namespace

// Any command that matches none of the four letters falls through to the usage text.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  std::vector<std::string> flags, rest;
  try {
    if (cmd == "c") {
      // Creating needs at least the archive name.
      if (!ParseArgs(args, {"--store", "--raw-registry"}, flags, rest) || rest.empty()) return Usage();
      return Create(flags, rest);
    }
    if (cmd == "l") {
      if (!ParseArgs(args, {}, flags, rest) || rest.size() != 1 || rest[0].empty()) return Usage();
      return List(rest[0]);
    }
    if (cmd == "x") {
      if (!ParseArgs(args, {"--check-crc", "--with-path"}, flags, rest) || rest.size() != 2 || rest[0].empty() ||
          rest[1].empty())
        return Usage();
      return Extract(flags, rest[0], rest[1]);
    }
    if (cmd == "t") {
      if (!ParseArgs(args, {}, flags, rest) || rest.size() != 1 || rest[0].empty()) return Usage();
      return Test(rest[0]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return Usage();
}
