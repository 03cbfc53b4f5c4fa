// kvdata: generates the game's complete data set.
//
//   kvdata OUTDIR                        Graphics.DAT, Sounds.DAT, Music.DAT,
//                                        Levels/*.LEV and Tanks/*.TK
//   kvdata --folders OUTDIR              the same, with Graphics/, Sounds/ and
//                                        Music/ as plain folders
//   kvdata --contact-sheet FILE.png OUTDIR  also a PNG showing every picture
//
// The output is the same, byte for byte, on every run.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "archive/zlb_writer.h"
#include "platform/image_list.h"
#include "tools/kvdata/audio.h"
#include "tools/kvdata/encode.h"
#include "tools/kvdata/font.h"
#include "tools/kvdata/levels.h"
#include "tools/kvdata/pictures.h"
#include "tools/kvdata/tanks.h"

namespace fs = std::filesystem;
using namespace kvdata;

namespace {

struct Options {
  bool folders = false;
  std::string contactSheet;
  std::string outDir;
};

void Usage() {
  std::cerr << "usage: kvdata [--folders] [--contact-sheet FILE.png] OUTDIR\n";
}

// Truncates any existing file. Throws std::runtime_error if the file cannot be opened or the write
// fails.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A data set as an archive, or as a folder of plain files.
void WriteSet(const fs::path& outDir, const std::string& name, const std::vector<DataFile>& files, bool folder,
              bool storedMembers) {
  // In folder mode the set's name becomes a directory of plain files, and storedMembers has no
  // effect.
  if (folder) {
    fs::path dir = outDir / name;
    fs::create_directories(dir);
    for (const DataFile& f : files) WriteFile(dir / f.name, f.bytes);
    return;
  }
  kv::ZlbWriter w;
  // storedMembers is true for the graphics set, whose GIFs are already compressed, and false for
  // sounds and music.
  for (const DataFile& f : files) w.Add(f.name, f.bytes, storedMembers);
  w.WriteFile((outDir / (name + ".DAT")).string());
}

struct GraphicsItem {
  std::string name;
  int patternW, patternH;
  Rgb8 key;
  bool keyed;
  Flat flat;
};

// --- contact sheet ------------------------------------------------------

struct Tile {
  std::string label;
  Flat flat;
  int patternW, patternH;  // 0: no grid
  Rgb8 key;
  bool keyed;
  int scaleDown = 1;
};

// Tiles go left to right in the given order. A cell is as wide as the larger of the picture and
// the label, at 10 pixels per character plus 4. When the next cell would pass 2200 pixels, a new
// shelf starts below the tallest tile of the current one.
Flat ContactSheet(const std::vector<Tile>& tiles) {
  const int maxW = 2200, pad = 10, labelH = 14;
  // Shelf packing in the given order.
  struct Pos {
    int x, y, w, h;
  };
  std::vector<Pos> pos;
  int x = pad, y = pad, shelf = 0, width = 0;
  for (const Tile& t : tiles) {
    int w = t.flat.width / t.scaleDown, h = t.flat.height / t.scaleDown + labelH;
    int lw = static_cast<int>(t.label.size()) * 10 + 4;
    int cw = std::max(w, lw);
    // The x > pad test keeps a single tile wider than maxW on its own shelf. put then crops what
    // reaches past the sheet.
    if (x + cw + pad > maxW && x > pad) x = pad, y += shelf + pad, shelf = 0;
    pos.push_back({x, y, w, h});
    x += cw + pad;
    shelf = std::max(shelf, h);
    width = std::max(width, x);
  }
  int height = y + shelf + pad;
  Flat out;
  out.width = std::min(maxW, width), out.height = height;
  out.px.assign(static_cast<size_t>(out.width) * out.height, Rgb8{48, 52, 58});
  Canvas font = LargeFontSheet();
  auto put = [&](int px, int py, Rgb8 c) {
    if (px >= 0 && py >= 0 && px < out.width && py < out.height) out.px[static_cast<size_t>(py) * out.width + px] = c;
  };
  for (size_t i = 0; i < tiles.size(); ++i) {
    const Tile& t = tiles[i];
    const Pos& p = pos[i];
    // Label in the large game font.
    for (size_t k = 0; k < t.label.size(); ++k) {
      int g = GlyphOf(static_cast<unsigned char>(t.label[k]));
      for (int gy = 0; gy < 12; ++gy)
        for (int gx = 0; gx < 10; ++gx) {
          const Color& c = font.At(g * 10 + gx, gy);
          // The large font is drawn with no blending: pixels with alpha over one half are copied
          // and the rest are skipped.
          if (c.a > 0.5f)
            put(p.x + static_cast<int>(k) * 10 + gx, p.y + gy,
                {static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255), static_cast<uint8_t>(c.b * 255)});
        }
    }
    int oy = p.y + labelH;
    for (int py = 0; py < p.h - labelH; ++py)
      for (int px = 0; px < p.w; ++px) {
        // Shrinking keeps every scaleDown-th pixel without averaging. A 2048-wide level with scale
        // 4 shows as 512 pixels.
        int sx = px * t.scaleDown, sy = py * t.scaleDown;
        Rgb8 c = t.flat.px[static_cast<size_t>(sy) * t.flat.width + sx];
        if (t.keyed && c == t.key) {
          // Transparent pixels as a dark checkerboard.
          bool odd = ((px / 4) + (py / 4)) % 2;
          c = odd ? Rgb8{104, 110, 118} : Rgb8{88, 94, 102};
        }
        // Grid lines fall on multiples of the pattern size in source pixels, leaving out the first
        // row and column.
        if (t.patternW > 0 && ((sx % t.patternW == 0 && sx > 0) || (sy % t.patternH == 0 && sy > 0)))
          c = Rgb8{200, 60, 200};  // pattern grid
        put(p.x + px, oy + py, c);
      }
  }
  return out;
}

// Audio runs on its own thread while pictures, tanks and levels are made here. Errors from both
// sides are caught and held until after join, because a std::thread still joinable at destruction
// would end the program.
int Run(const Options& opt) {
  fs::path outDir(opt.outDir);
  fs::create_directories(outDir);
  fs::create_directories(outDir / "Levels");
  fs::create_directories(outDir / "Tanks");

  // Sounds and music are made on a second thread while the pictures are drawn.
  std::vector<DataFile> sounds, music;
  std::exception_ptr audioError;
  // sounds, music and audioError are captured by reference and read only after join.
  std::thread audio([&] {
    try {
      sounds = MakeSounds();
      music = MakeMusic();
    } catch (...) {
      audioError = std::current_exception();
    }
  });

  std::vector<Tile> tiles;
  std::exception_ptr error;
  try {
    // Graphics: one GIF per image item, by the item's name.
    std::map<std::string, Canvas> art = MakeAllPictures();
    kv::ImageList items;
    std::vector<DataFile> graphics;
    // Every image item must have a picture of the same name, or the run fails.
    for (int i = 0; i < items.Count(); ++i) {
      const kv::ImageItem& item = items[i];
      auto it = art.find(item.name);
      if (it == art.end()) throw std::runtime_error("no picture made for " + item.name);
      Rgb8 key{item.transparentColor.r, item.transparentColor.g, item.transparentColor.b};
      Flat flat = Flatten(it->second, key, item.transparent);
      graphics.push_back({item.name + ".GIF", EncodeGif(flat, key)});
      tiles.push_back({item.name, flat, item.patternWidth, item.patternHeight, key, item.transparent});
    }
    // GIF data is compressed already: stored as it is.
    WriteSet(outDir, "Graphics", graphics, opt.folders, true);

    // Tank types.
    const Rgb8 fuchsia{255, 0, 255};
    const auto& designs = TankDesigns();
    for (size_t k = 0; k < designs.size(); ++k) {
      const TankDesign& d = designs[k];
      if (d.name.empty()) continue;  // the built-in default tank lives in the graphics set
      // Design k fills image slot k + 1 of the graphics set: reuse its sheets.
      const std::string slot = std::to_string(k + 1);
      kv::ZlbWriter w;
      // Design k uses the art named after slot k + 1. art.at throws if that sheet was not made.
      w.Add("T" + d.name + ".GIF", EncodeGif(Flatten(art.at(slot + "_Tank"), fuchsia), fuchsia), true);
      w.Add("U" + d.name + ".GIF", EncodeGif(Flatten(art.at(slot + "_Turret"), fuchsia), fuchsia), true);
      // INFO.TXT holds two numbers, each on its own CR LF line.
      std::string info = std::to_string(d.infoValue) + "\r\n" + std::to_string(d.shadowKind) + "\r\n";
      w.Add("INFO.TXT", std::vector<uint8_t>(info.begin(), info.end()));
      w.WriteFile((outDir / "Tanks" / (d.name + ".TK")).string());
    }

    // Every tank type large, whole and lit, for people to judge.
    if (!opt.contactSheet.empty())
      for (const TankDesign& d : designs) {
        Canvas big(256, 256, Rgb(96, 104, 84));
        big.Draw(RenderWholeTank(d, 24, 8, 256), 0, 0);
        tiles.push_back({"TYPE " + (d.name.empty() ? std::string("DEFAULT") : d.name), Flatten(big, {0, 0, 0}, false),
                         0, 0, {0, 0, 0}, false});
      }

    // Levels.
    for (const LevelData& l : MakeLevels()) {
      kv::ZlbWriter w;
      // Unlike the graphics set, level members are not stored as they are.
      for (const DataFile& f : l.members) w.Add(f.name, f.bytes, false, "", 6);
      w.WriteFile((outDir / "Levels" / (l.name + ".LEV")).string());
      if (!opt.contactSheet.empty()) {
        // Wide levels are shrunk by a whole factor: 1024 gives 2, 1600 gives 3, and 2048 gives 4.
        int scale = std::max(1, l.picture.Width() / 512);
        tiles.push_back({"LEVEL " + l.name, Flatten(l.picture, {0, 0, 0}, false), 0, 0, {0, 0, 0}, false, scale});
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  audio.join();
  // A picture error is reported before an audio error. Sounds and music are written only when both
  // sides succeeded.
  if (error) std::rethrow_exception(error);
  if (audioError) std::rethrow_exception(audioError);
  WriteSet(outDir, "Sounds", sounds, opt.folders, false);
  WriteSet(outDir, "Music", music, opt.folders, false);

  // The sheet comes last, after every set is written, so it covers all graphics, tank types and
  // levels.
  if (!opt.contactSheet.empty()) SavePng(ContactSheet(tiles), opt.contactSheet);
  return 0;
}

}  // namespace

// Options may come in any order around one OUTDIR. An unknown option, a second directory, a
// missing OUTDIR, or "--contact-sheet" with no value after it prints usage and returns 2.
// Exceptions from Run return 1.
int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--folders") {
      opt.folders = true;
    } else if (a == "--contact-sheet" && i + 1 < argc) {
      opt.contactSheet = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      Usage();
      return 2;
    } else if (opt.outDir.empty()) {
      opt.outDir = a;
    } else {
      Usage();
      return 2;
    }
  }
  if (opt.outDir.empty()) {
    Usage();
    return 2;
  }
  try {
    return Run(opt);
  } catch (const std::exception& e) {
    std::cerr << "kvdata: " << e.what() << "\n";
    return 1;
  }
}
