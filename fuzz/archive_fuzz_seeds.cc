// Writes a seed corpus for archive_fuzz into the folder given as argv[1]:
// small archives made by the writer, covering both registry forms, stored
// and packed members, empty members and member folders.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "archive/zlb_writer.h"

namespace {

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7) ^ (i >> 3));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: archive_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    int n = 0;
    auto put = [&](const kv::ZlbWriter& w, bool packed) {
      w.WriteFile(folder + "/seed" + std::to_string(n++) + ".DAT", packed);
    };
    kv::ZlbWriter empty;
    put(empty, true);
    put(empty, false);

    kv::ZlbWriter one;
    one.Add("INFO.TXT", Text("Heavy,1,hull.gif,turret.gif,120\n"));
    put(one, true);
    put(one, false);

    kv::ZlbWriter stored;
    stored.Add("raw.bin", Pattern(300), true);
    stored.Add("empty.txt", {}, true);
    put(stored, false);

    kv::ZlbWriter mixed;
    mixed.Add("LEVEL.BMP", Pattern(1500));
    mixed.Add("Auto.KVS", Text("wall 0 0 10 10\nstart 5 5\n"), false, "", 1);
    mixed.Add("note.txt", Text("stored"), true, "docs\\en");
    mixed.Add("zero.dat", {});
    put(mixed, true);
    put(mixed, false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
