#pragma once
// What must be beside the program before any window opens.
#include <functional>
#include <string>

namespace kv {

// Empty when everything needed is there; otherwise the message to show before
// the process ends: "Some needed files are missing" when a data set (folder or
// .DAT archive) or the "Tanks" folder is absent, "File fMod.DLL is missing"
// when the mixer cannot play module music. Names are found without regard to
// case. `exeDir` ends in '/'. The mixer is asked last, only when the files are there.
std::string StartupCheck(const std::string& exeDir, const std::function<bool()>& moduleMusicAvailable);

}  // namespace kv
