/*
 * Loads the start-up data into the context's image list, sound system, controls and state.
 * Pictures, sounds and music each come from their archive beside the program when there is one,
 * extracted into tempDir, or else from the folder of the same name. Pictures are decoded on a
 * small thread pool and then set in index order. Sounds load one at a time, by the names
 * SoundSystem lists. For music, only the folder and the playlist are recorded. Each Stopwatch adds
 * its elapsed time to the ResourceTimes field that Field picks, and it records nothing when
 * ctx.times is null.
 */
#include "app/resources.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "archive/zlb_archive.h"
#include "platform/files.h"
#include "platform/image_list.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "ui/ui_state.h"

namespace kv {

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// Adds the time to *sink when the scope ends, so repeated scopes add up; the three archive
// extractions all go into one extract total.
class Stopwatch {
 public:
  explicit Stopwatch(double* sink) : sink_(sink), start_(std::chrono::steady_clock::now()) {}
  ~Stopwatch() {
    if (sink_) *sink_ += Ms(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  double* sink_;
  std::chrono::steady_clock::time_point start_;
};

// Returns null when no times are wanted, which turns every Stopwatch into a no-op.
double* Field(ResourceTimes* t, double ResourceTimes::*member) { return t ? &(t->*member) : nullptr; }

// The archive `exeDir + name` found without regard to case, if there is one.
std::optional<std::string> FindArchive(const std::string& exeDir, const char* name) {
  auto path = FindPathNoCase(exeDir + name);
  if (path && FileExistsNoCase(*path)) return path;
  return std::nullopt;
}

void Extract(ResourceContext& ctx, const std::string& archive) {
  // Extraction errors are not caught here; they leave LoadRessoucres with the log lines written so
  // far.
  Stopwatch sw(Field(ctx.times, &ResourceTimes::extract));
  TZLBArchive zlib;
  zlib.OpenArchive(archive);
  zlib.ExtractArchive(ctx.tempDir);
  zlib.CloseArchive();
}

// The folder `exeDir + name`, spelt as it is on disk, ending in '/'.
std::string DataFolder(const std::string& exeDir, const char* name) {
  auto path = FindPathNoCase(exeDir + name);
  // A name that is not found keeps the spelling asked for, so later lookups simply find nothing.
  return (path ? *path : exeDir + name) + "/";
}

// Decodes the pictures of every item that has a file, on a few threads (the
// decoding dominates start-up), then hands them to the image list in index
// order. A picture that cannot be decoded stays empty, like a missing one.
void LoadPictures(ResourceContext& ctx, const std::string& folder, bool deleteAfter) {
  struct Job {
    int index;
    std::string file;
    Picture picture;
    std::string error;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < ctx.images.Count(); ++i) {
    auto found = FindPathNoCase(folder + ctx.images[i].name + ".GIF");
    // Items without a file get no job, and their picture is left as it was.
    if (found && FileExistsNoCase(*found)) jobs.push_back({i, *found, {}, {}});
  }
  // Started after the file lookups, so only decoding is counted.
  Stopwatch sw(Field(ctx.times, &ResourceTimes::pictures));
  std::atomic<size_t> next{0};
  auto work = [&jobs, &next] {
    // The atomic counter hands each index to exactly one thread. With 10 jobs and 4 threads, each
    // thread keeps taking indexes until one of them draws 10 or more and stops.
    for (size_t j = next++; j < jobs.size(); j = next++) {
      try {
        jobs[j].picture = LoadPictureFile(jobs[j].file);
      } catch (const std::exception& e) {
        jobs[j].error = e.what();
      }
    }
  };
  // hardware_concurrency() may report 0; the clamp turns that into 1. The calling thread is one of
  // the workers, so the pool holds threads - 1.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // After the joins, the pictures go to the image list from this thread alone, in index order.
  for (Job& job : jobs) {
    if (job.error.empty())
      ctx.images.SetPicture(job.index, std::move(job.picture));
    else
      ctx.log("Load Graphics -> " + job.error);
    // Extracted files are removed even when their decoding failed.
    if (deleteAfter) std::remove(job.file.c_str());
  }
}

void LoadWave(ResourceContext& ctx, const std::string& name, const std::string& file, bool deleteAfter) {
  auto found = FindPathNoCase(file);
  // A missing wave is skipped without a log line.
  if (!found || !FileExistsNoCase(*found)) return;
  {
    // This scope keeps the file deletion below out of the sounds time.
    Stopwatch sw(Field(ctx.times, &ResourceTimes::sounds));
    try {
      ctx.sound.LoadWave(name, *found);
    } catch (const std::exception& e) {
      ctx.log("Load Sounds -> " + std::string(e.what()));
    }
  }
  if (deleteAfter) std::remove(found->c_str());
}

}  // namespace

std::vector<std::string> ListNames(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const std::string& entry : ListFolder(folder, extension)) names.push_back(GetField(entry, '.', 1));
  return names;
}

void LoadRessoucres(ResourceContext& ctx) {
  Stopwatch total(Field(ctx.times, &ResourceTimes::total));
  ctx.log("ENTER -> LoadRessoucres");

  // Pictures.
  ctx.log("Load Graphics");
  if (auto archive = FindArchive(ctx.exeDir, "Graphics.DAT")) {
    ctx.log("-> Using archive Graphics.DAT");
    Extract(ctx, *archive);
    LoadPictures(ctx, ctx.tempDir, true);
  } else {
    ctx.log("-> Using directroy \\Graphics");
    LoadPictures(ctx, DataFolder(ctx.exeDir, "Graphics"), false);
  }
  // Runs only after every picture has been set, whichever source was used.
  ctx.images.RestoreAll();

  // Sounds.
  ctx.log("Load Sounds");
  if (auto archive = FindArchive(ctx.exeDir, "Sounds.DAT")) {
    ctx.log("Using archive Sounds.DAT");
    Extract(ctx, *archive);
    for (const std::string& name : SoundSystem::WaveNames()) LoadWave(ctx, name, ctx.tempDir + name + ".WAV", true);
  } else {
    ctx.log("Using directory \\Sounds");
    const std::string folder = DataFolder(ctx.exeDir, "Sounds");
    for (const std::string& name : SoundSystem::WaveNames()) LoadWave(ctx, name, folder + name + ".WAV", false);
  }

  // Music: the playlist now, the songs when they play.
  ctx.log("Load Music");
  ctx.state.Playlist.clear();
  // The flag is set before the playlist is read, so it is already true if that read throws.
  ctx.state.HavePlaylist = true;
  if (auto archive = FindArchive(ctx.exeDir, "Music.DAT")) {
    ctx.log("Using archive Music.DAT");
    // Songs extracted here stay in tempDir and are not deleted, because they are played from there
    // later.
    ctx.state.MusicDir = ctx.tempDir;
    Extract(ctx, *archive);
  } else {
    ctx.log("Using archive \\Music");
    ctx.state.MusicDir = DataFolder(ctx.exeDir, "Music");
  }
  const std::string playlist = ctx.state.MusicDir + "playlist.txt";
  // When the case-insensitive lookup fails, the exact spelling is passed on, so a missing playlist
  // reaches ReadLines and fails there.
  ctx.state.Playlist = ReadLines(FindPathNoCase(playlist).value_or(playlist));

  // Tanks and levels, from the folders beside the program.
  ctx.controls.tankbox.Clear();
  // No tank is selected here; LoadRegistrySettings applies the saved index to this list later.
  ctx.controls.tankbox.items = ListNames(DataFolder(ctx.exeDir, "Tanks"), ".TK");
  ctx.state.LevelNames = ListNames(DataFolder(ctx.exeDir, "Levels"), ".LEV");
  for (TFlatComboBox* box : {&ctx.controls.splevelbox, &ctx.controls.mplevelbox}) {
    box->Clear();
    box->items = ctx.state.LevelNames;
    // Both level boxes share one list and start on its first entry; an empty list leaves nothing
    // selected.
    box->SetItemIndex(0);
  }
}

}  // namespace kv
