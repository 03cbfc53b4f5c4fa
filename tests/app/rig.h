#pragma once
// A headless main form on a small data set in a temporary folder.
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "tests/app/fixtures.h"

namespace kvtest {

struct FormRig {
  explicit FormRig(const DataSetRecipe& recipe = {}, bool makeData = true) {
    game = dir.Path() + "game/";
    MakeFolder(game);
    if (makeData) MakeDataSet(game, recipe);
    settings = dir.Path() + "settings.ini";
  }

  kv::TForm1& Make(std::vector<std::string> args) {
    kv::FormOptions o;
    o.args = std::move(args);
    o.exeDir = game;
    o.workDir = dir.Path();
    o.settingsPath = settings;
    o.clock = &clock;
    o.headlessTarget = &target;
    o.sound = &sound;
    o.keyboard = &keyboard;
    o.messageBox = [this](const std::string& text) { messages.push_back(text); };
    o.seed = 12345;
    form = std::make_unique<kv::TForm1>(std::move(o));
    return *form;
  }

  // Lines of the debug log in the working folder.
  std::vector<std::string> LogLines(const std::string& name = "Debug.LOG") { return ReadCrLfLines(dir.Path() + name); }

  TempFolder dir;
  std::string game, settings;
  kv::FakeClock clock{100000};
  kv::RecordingDrawTarget target;
  kv::SilentSound sound;
  kv::FakeKeyboard keyboard;
  std::vector<std::string> messages;
  std::unique_ptr<kv::TForm1> form;
};

// True when `wanted` appears in `lines` in this order (other lines may lie between).
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                    std::string* missing = nullptr) {
  size_t at = 0;
  for (const std::string& w : wanted) {
    while (at < lines.size() && lines[at] != w) ++at;
    if (at == lines.size()) {
      if (missing) *missing = w;
      return false;
    }
    ++at;
  }
  return true;
}

}  // namespace kvtest
