/*
 * Moves the option panel values between the settings store and the form controls. Loading reads
 * the store once, then fetches each name with its own default. Saving writes every value and then
 * calls Save once; a failure there becomes a false return, a log line and a message on stderr.
 * Yes/no values are stored as "1" or "0", and numbers and indexes as decimal text.
 */
#include "app/settings.h"

#include <cstdio>
#include <exception>

#include "platform/settings_store.h"
#include "platform/text.h"
#include "ui/ui_state.h"

namespace kv {

namespace {

std::string ReadText(const SettingsStore& store, const char* name, const char* def) {
  auto v = store.Read(name);
  return v ? *v : std::string(def);
}

int32_t ReadInt(const SettingsStore& store, const char* name, int32_t def) {
  int32_t value = 0;
  auto v = store.Read(name);
  // Anything missing or unparsable gives def: "7" gives 7, while "abc" gives def.
  return v && TryStrToInt(*v, value) ? value : def;
}

// Yes/no values are numbers: any non-zero number means yes.
bool ReadBool(const SettingsStore& store, const char* name, bool def) {
  int32_t value = 0;
  auto v = store.Read(name);
  // "2" gives true and "0" gives false; a value such as "yes" fails to parse and gives def.
  return v && TryStrToInt(*v, value) ? value != 0 : def;
}

const char* BoolText(bool b) { return b ? "1" : "0"; }

}  // namespace

void LoadRegistrySettings(SettingsStore& store, FormControls& c, UiState& ui, const LogFn& log) {
  log("ENTER -> LoadRegistrySettings");
  // Must come before any Read, so that every value comes from the stored file.
  store.Load();
  c.PlayerNameEdit.text = ReadText(store, "Name", "Unnamed");
  c.tankbox.SetItemIndex(ReadInt(store, "Tank", 0));
  ui.LowRes = ReadBool(store, "Res", true);
  c.nospeechcheck.checked = ReadBool(store, "NoSpeech", false);
  c.nosoundcheck.checked = ReadBool(store, "NoSound", false);
  c.nomusiccheck.checked = ReadBool(store, "NoMusic", false);
  c.spbotcount.SetValue(ReadInt(store, "SPBotCount", 3));
  c.spfraglimitbox.SetValue(ReadInt(store, "SPFraglimit", 20));
  c.splevelbox.SetItemIndex(ReadInt(store, "SPLevel", 0));
  c.maxplayers.SetValue(ReadInt(store, "MaxPlayers", 8));
  c.mpfraglimitbox.SetValue(ReadInt(store, "MPFraglimit", 20));
  c.mplevelbox.SetItemIndex(ReadInt(store, "MPLevel", 0));
  // The resolution box is set from LowRes, which was read above: index 0 for low, 1 otherwise. It
  // has no stored entry of its own.
  c.resbox.SetItemIndex(ui.LowRes ? 0 : 1);
}

bool SaveRegistrySettings(SettingsStore& store, const FormControls& c, const UiState& ui, const LogFn& log) {
  log("ENTER -> SaveRegistrySettings");
  store.Write("Name", c.PlayerNameEdit.text);
  // "Res" is taken from ui.LowRes, not from resbox.
  store.Write("Res", BoolText(ui.LowRes));
  store.Write("Tank", std::to_string(c.tankbox.itemIndex));
  store.Write("NoSpeech", BoolText(c.nospeechcheck.checked));
  store.Write("NoSound", BoolText(c.nosoundcheck.checked));
  store.Write("NoMusic", BoolText(c.nomusiccheck.checked));
  store.Write("SPBotCount", std::to_string(c.spbotcount.value));
  store.Write("SPFraglimit", std::to_string(c.spfraglimitbox.value));
  store.Write("SPLevel", std::to_string(c.splevelbox.itemIndex));
  store.Write("MaxPlayers", std::to_string(c.maxplayers.value));
  store.Write("MPFraglimit", std::to_string(c.mpfraglimitbox.value));
  store.Write("MPLevel", std::to_string(c.mplevelbox.itemIndex));
  // Only Save is guarded; an exception from one of the Write calls above leaves this function
  // uncaught.
  try {
    store.Save();
    return true;
  } catch (const std::exception& e) {
    log(std::string("SaveRegistrySettings -> ") + e.what());
    std::fprintf(stderr, "Cannot save the settings: %s\n", e.what());
    return false;
  }
}

}  // namespace kv
