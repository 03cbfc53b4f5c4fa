#include "app/startup_check.h"

#include "platform/files.h"

namespace kv {

std::string StartupCheck(const std::string& exeDir, const std::function<bool()>& moduleMusicAvailable) {
  static const char* const kMissing = "Some needed files are missing";
  for (const char* set : {"Graphics", "Sounds", "Music"}) {
    const std::string base = exeDir + set;
    if (!FolderExistsNoCase(base) && !FileExistsNoCase(base + ".DAT")) return kMissing;
  }
  // Tanks come only from their folder; a file of that name does not count.
  if (!FolderExistsNoCase(exeDir + "Tanks")) return kMissing;
  if (!moduleMusicAvailable()) return "File fMod.DLL is missing";
  return {};
}

}  // namespace kv
