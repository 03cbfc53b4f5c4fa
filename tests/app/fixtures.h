#pragma once
// Small data sets made at test time: a game folder with tiny pictures,
// sounds, a playlist, tank and level archives.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// A fresh folder under $TMPDIR, removed with its content at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Ends in '/'.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::vector<uint8_t> TinyGif();  // 2 x 1 pixels
std::vector<uint8_t> TinyWav();  // a few 16-bit mono samples
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeFolder(const std::string& path);

// Lines of a CR LF text file (without their line ends); fails the test when a
// line does not end in CR LF.
std::vector<std::string> ReadCrLfLines(const std::string& path);

struct DataSetRecipe {
  bool graphicsArchive = true;
  bool soundsArchive = true;
  bool musicArchive = true;
  std::vector<std::string> playlist = {"menu.mod,Menu Theme", "battle.mod,Battle", "last.mod,Last"};
  std::vector<std::string> tanks = {"Heavy.TK", "Light.TK"};
  std::vector<std::string> levels = {"Arena.LEV", "Desert.Night.LEV"};
};

// Writes a complete small data set into `dir` (ending in '/'): pictures for
// "menu", "intro", "font" and "fontx2", the waves "ex" and "kelvandor", the
// playlist with empty song files, and empty tank and level archives.
void MakeDataSet(const std::string& dir, const DataSetRecipe& recipe = {});

}  // namespace kvtest
