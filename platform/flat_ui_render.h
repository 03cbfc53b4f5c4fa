#pragma once
// Paints the option panels' draw lists (Dear ImGui) with an SDL renderer.
// Used by flat_ui.cc only.
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace kv {

class FlatUiRenderer {
 public:
  ~FlatUiRenderer();
  // Paints the last finished frame into the renderer's current target.
  // generation: the display's renderer generation; the font texture is made
  // again when it changes.
  void Render(SDL_Renderer* renderer, unsigned generation);

 private:
  bool Prepare(SDL_Renderer* renderer, unsigned generation);
  void Reset();

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* font_ = nullptr;
  unsigned generation_ = 0;
  std::vector<float> positions_;
};

}  // namespace kv
