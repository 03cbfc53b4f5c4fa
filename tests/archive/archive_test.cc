#include <gtest/gtest.h>

#include "archive/zlb_archive.h"
#include "archive/zlb_writer.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace kv {
namespace {

TEST(ZlbArchive, WriterOutputOpensAndExtracts) {
  char tmpl[] = "/tmp/kvarcXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path dir(tmpl);
  ZlbWriter w;
  w.Add("a.txt", {'h', 'i'});
  w.Add("B.bin", {1, 2, 3}, true);
  w.WriteFile(dir / "t.DAT");
  TZLBArchive a;
  ASSERT_TRUE(a.OpenArchive(dir / "t.DAT"));
  EXPECT_EQ(a.GetFileCount(), 2);
  a.ExtractArchive((dir / "out").string() + "/");
  std::ifstream in(dir / "out" / "a.txt");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "hi");
  EXPECT_EQ(std::filesystem::file_size(dir / "out" / "B.bin"), 3u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv
