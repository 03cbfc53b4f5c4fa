#pragma once
// Start-up loading of pictures, sounds, the music playlist and the tank and
// level lists. Each data set comes from its archive beside the program when
// there is one, else from the folder of the same name.
#include <functional>
#include <string>
#include <vector>

namespace kv {

class ImageList;
class SoundSystem;
struct FormControls;

struct ResourceState {
  std::vector<std::string> Playlist;  // "file,title" per song
  bool HavePlaylist = false;
  std::string MusicDir;  // folder the songs are played from, ending in '/'
  std::vector<std::string> LevelNames;
};

// Where the start-up time goes (milliseconds), for the timing report.
struct ResourceTimes {
  double extract = 0;  // opening and extracting archives
  double pictures = 0; // decoding pictures
  double sounds = 0;   // decoding waves
  double total = 0;
};

struct ResourceContext {
  std::string exeDir;   // ending in '/'
  std::string tempDir;  // ending in '/'
  ImageList& images;
  SoundSystem& sound;
  FormControls& controls;
  ResourceState& state;
  std::function<void(const std::string&)> log;
  ResourceTimes* times = nullptr;
};

// Fills everything above. A damaged archive or a missing "playlist.txt"
// throws (the archive reader's or the file error), after the log lines so far.
void LoadRessoucres(ResourceContext& ctx);

// Names of the entries of `folder` ending in `extension`, each cut at its
// first dot, in the order the file system gives them.
std::vector<std::string> ListNames(const std::string& folder, const std::string& extension);

}  // namespace kv
