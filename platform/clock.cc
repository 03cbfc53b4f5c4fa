#include "platform/clock.h"

#include <SDL.h>

namespace kv {

// SDL starts its timer on first use, so this works before (or without) SDL_Init.
uint32_t SystemClock::Now() { return static_cast<uint32_t>(SDL_GetTicks64()); }

}  // namespace kv
