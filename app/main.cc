// Kelvandor: checks the data beside the program, creates the main form and
// runs the main loop until the window closes.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/startup_check.h"
#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/sound.h"

int main(int argc, char** argv) {
  using namespace std::chrono;
  // Taken before the start-up check, so processStartMs measures start-up from the very beginning
  // of main.
  const double startMs = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();

  const std::string exeDir = kv::ExecutableDir();
  const std::string missing = kv::StartupCheck(exeDir, kv::ModuleMusicAvailable);
  // A missing data set ends the process with status 0 after the message, before any window is
  // made.
  if (!missing.empty()) {
    kv::ShowMessageBox("Kelvandor", missing);
    return 0;
  }

  kv::FormOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  options.exeDir = exeDir;
  const char* timing = std::getenv("KELVANDOR_TIMING");
  // Timing is on only for exactly "1"; values such as "true" or "01" leave it off.
  options.timing = timing != nullptr && std::string(timing) == "1";
  options.processStartMs = startMs;

  try {
    kv::TForm1 form(std::move(options));
    kv::MainLoop loop(*form.GetDisplay(), form, form.GetFlatUi());
    // The lambda holds the loop by reference; this is fine because both live until the try block
    // ends.
    form.SetQuitHook([&loop] { loop.Quit(); });
    loop.Run();
  } catch (const std::exception& e) {
    kv::ShowMessageBox("Kelvandor", e.what());
    return 1;
  }
  return 0;
}
