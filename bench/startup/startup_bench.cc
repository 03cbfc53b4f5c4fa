// Start-up time with the full data set, run from the game folder.
//
// 1. In-process, without a window: from building the form to its first frame,
//    with the share spent extracting archives and decoding pictures and
//    sounds. Baseline: reading the three archives' bytes from disk, measured
//    in the same run.
// 2. The real program under Xvfb (when xvfb-run is there): process start to the
//    first presented frame, as the game itself reports it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace {

// Only differences between two readings are used, so the clock's epoch does not matter.
double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Takes a copy so it can sort without changing the caller's data; with five runs it returns the
// element at index 2, the middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times reading each archive whole into memory. This is the floor that the first-frame time is set
// against.
double ReadArchivesMs(const std::string& dir) {
  const double t0 = NowMs();
  size_t total = 0;
  for (const char* name : {"Graphics.DAT", "Sounds.DAT", "Music.DAT"}) {
    auto path = kv::FindPathNoCase(dir + name);
    // A missing archive is skipped; a warning is printed only when none of the three were found.
    if (!path) continue;
    std::ifstream f(*path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    total += bytes.size();
  }
  if (total == 0) std::fprintf(stderr, "no archives found in %s\n", dir.c_str());
  return NowMs() - t0;
}

// Returns the game's own "timing:" line, or an empty string when xvfb-run is absent or no such
// line appeared.
std::string RealProgramLine(const std::string& dir, const std::string& scratch, const std::string& args) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return {};
  const std::string err = scratch + "game.err";
  const std::string scriptFile = scratch + "run.sh";
  {
    std::ofstream script(scriptFile);
    // The script starts the game in the background with timing on and its stderr sent to the error
    // file, polls that file up to 300 × 0.1 s = 30 s for a timing line, then terminates the game
    // and waits for it.
    script << "cd '" << dir << "' || exit 1\n"
           << "KELVANDOR_TIMING=1 SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software TMPDIR='" << scratch
           << "' KELVANDOR_SETTINGS='" << scratch << "settings.ini' ./kelvandor " << args << " 2>'" << err << "' &\n"
           << "pid=$!\n"
           << "for i in $(seq 300); do grep -q 'timing:' '" << err << "' 2>/dev/null && break; sleep 0.1; done\n"
           << "kill -TERM $pid; wait $pid\n";
  }
  // timeout 90 bounds the whole run; -a lets xvfb-run pick a free display number.
  const std::string cmd =
      "timeout 90 xvfb-run -a -s '-screen 0 1024x768x24' sh '" + scriptFile + "' >/dev/null 2>&1";
  // A nonzero exit only warns; the timing line may still have been written.
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "the real program did not end cleanly\n");
  std::ifstream f(err);
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("timing:", 0) == 0) return line;
  return {};
}

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The trailing slash is needed because file names are appended to dir directly.
  const std::string dir = kv::FindPathNoCase(".").value_or(".") + "/";
  kv::ScratchDir scratch;
  // TMPDIR is overwritten so temporary files land in the scratch folder, while the SDL driver
  // variables keep any value already set.
  setenv("TMPDIR", scratch.Path().c_str(), 1);
  const int kRuns = 5;

  std::vector<double> baseline, firstFrame, extract, pictures, sounds;
  auto sound = kv::CreateSdlSound();
  for (int run = 0; run < kRuns; ++run) {
    baseline.push_back(ReadArchivesMs(dir));
    // Clock, target and keyboard are new on each run, so every run builds the form from nothing;
    // only the sound object is shared across runs.
    kv::FakeClock clock(1000);
    kv::RecordingDrawTarget target;
    kv::FakeKeyboard keyboard;
    kv::FormOptions o;
    o.exeDir = dir;
    o.settingsPath = scratch.Path() + "settings.ini";
    o.clock = &clock;
    o.headlessTarget = &target;
    o.sound = sound.get();
    o.keyboard = &keyboard;
    o.messageBox = [](const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); };
    // Timing starts after the options are filled in, so it covers form construction, activation
    // and one idle tick.
    const double t0 = NowMs();
    kv::TForm1 form(std::move(o));
    form.FormActivate();
    if (form.Terminated()) {
      std::fprintf(stderr, "start-up failed: run from the game folder with the data set\n");
      return 1;
    }
    form.IdleTick();
    firstFrame.push_back(NowMs() - t0);
    extract.push_back(form.Times().extract);
    pictures.push_back(form.Times().pictures);
    sounds.push_back(form.Times().sounds);
  }

  const double base = Median(baseline), first = Median(firstFrame);
  std::printf("startup (in-process, median of %d):\n", kRuns);
  // first / 500 is the share of the goal used; a first frame of 350 ms prints 0.70.
  std::printf("  first frame            %8.1f ms  (goal 500 ms: %.2f of it)\n", first, first / 500.0);
  // Each share is a median divided by the median first frame, so the three shares need not add up
  // exactly.
  std::printf("  archive extraction     %8.1f ms  (%4.1f %%)\n", Median(extract), 100 * Median(extract) / first);
  std::printf("  picture decoding       %8.1f ms  (%4.1f %%)\n", Median(pictures), 100 * Median(pictures) / first);
  std::printf("  sound decoding         %8.1f ms  (%4.1f %%)\n", Median(sounds), 100 * Median(sounds) / first);
  std::printf("  baseline: reading the archives %.2f ms; first frame = %.1fx baseline\n", base,
              base > 0 ? first / base : 0.0);

  for (const char* args : {"", "DEBUG NOLOG"}) {
    const std::string line = RealProgramLine(dir, scratch.Path(), args);
    const char* mode = *args ? "window" : "full screen";
    if (line.empty())
      std::printf("real program under Xvfb, %s: not measured (no xvfb-run, or no timing line)\n", mode);
    else
      std::printf("real program under Xvfb, %s: %s\n", mode, line.c_str());
  }
  return 0;
}
