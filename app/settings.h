#pragma once
// The player's choices on the option panels, kept between runs as twelve
// named text values in the settings store.
#include <functional>
#include <string>

namespace kv {

class SettingsStore;
struct FormControls;
struct UiState;

using LogFn = std::function<void(const std::string&)>;

// Reads the store and fills the controls; missing or unparsable values take
// their defaults. The tank and level lists must be filled first, so that the
// saved indexes can select entries (an index beyond a list selects nothing).
void LoadRegistrySettings(SettingsStore& store, FormControls& controls, UiState& ui, const LogFn& log);

// Writes the controls back, in their fixed order. Returns false (after logging
// the reason) when the file cannot be written; the caller goes on regardless.
bool SaveRegistrySettings(SettingsStore& store, const FormControls& controls, const UiState& ui,
                          const LogFn& log);

}  // namespace kv
