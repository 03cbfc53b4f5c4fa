// Paints Dear ImGui's draw lists with an SDL renderer into whatever target is
// set (the back surface), in surface coordinates.
#include "platform/flat_ui_render.h"

#include <SDL.h>
#include <imgui.h>

#include <cmath>
#include <vector>

namespace kv {

FlatUiRenderer::~FlatUiRenderer() { Reset(); }

void FlatUiRenderer::Reset() {
  // A texture is only ours to free while its renderer lives; a new renderer
  // took the old textures with it.
  font_ = nullptr;
  renderer_ = nullptr;
}

bool FlatUiRenderer::Prepare(SDL_Renderer* renderer, unsigned generation) {
  if (renderer_ == renderer && generation_ == generation && font_) return true;
  Reset();
  renderer_ = renderer;
  generation_ = generation;
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return false;
  SDL_UpdateTexture(texture, nullptr, pixels, w * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  font_ = texture;
  io.Fonts->SetTexID(static_cast<ImTextureID>(font_));
  return true;
}

void FlatUiRenderer::Render(SDL_Renderer* renderer, unsigned generation) {
  ImDrawData* data = ImGui::GetDrawData();
  if (!data || data->CmdListsCount == 0) return;
  if (!Prepare(renderer, generation)) return;
  int targetW = 0, targetH = 0;
  SDL_GetRendererOutputSize(renderer, &targetW, &targetH);
  if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
    SDL_QueryTexture(target, nullptr, nullptr, &targetW, &targetH);
  }
  const ImVec2 off = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    const ImDrawIdx* indices = list->IdxBuffer.Data;
    // Positions a hair off a pixel edge (139.99998 for 140) are put on it:
    // a renderer that truncates would otherwise move one-pixel borders.
    positions_.resize(static_cast<size_t>(list->VtxBuffer.Size) * 2);
    for (int i = 0; i < list->VtxBuffer.Size; ++i) {
      for (int axis = 0; axis < 2; ++axis) {
        const float v = axis == 0 ? vertices[i].pos.x : vertices[i].pos.y;
        const float r = std::round(v);
        positions_[static_cast<size_t>(i) * 2 + static_cast<size_t>(axis)] = std::fabs(v - r) < 0.02f ? r : v;
      }
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      float x0 = cmd.ClipRect.x - off.x, y0 = cmd.ClipRect.y - off.y;
      float x1 = cmd.ClipRect.z - off.x, y1 = cmd.ClipRect.w - off.y;
      if (x0 < 0) x0 = 0;
      if (y0 < 0) y0 = 0;
      if (x1 > static_cast<float>(targetW)) x1 = static_cast<float>(targetW);
      if (y1 > static_cast<float>(targetH)) y1 = static_cast<float>(targetH);
      if (x1 <= x0 || y1 <= y0) continue;
      const SDL_Rect clip{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                          static_cast<int>(y1 - y0)};
      SDL_RenderSetClipRect(renderer, &clip);
      const auto* base = reinterpret_cast<const char*>(vertices + cmd.VtxOffset);
      // The controls use no picture but the font atlas; its id in a frame
      // laid out before the renderer was renewed is stale, so draw with ours.
      SDL_RenderGeometryRaw(
          renderer, font_,
          positions_.data() + static_cast<size_t>(cmd.VtxOffset) * 2, 2 * sizeof(float),
          reinterpret_cast<const SDL_Color*>(base + offsetof(ImDrawVert, col)), sizeof(ImDrawVert),
          reinterpret_cast<const float*>(base + offsetof(ImDrawVert, uv)), sizeof(ImDrawVert),
          list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset), indices + cmd.IdxOffset,
          static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
    }
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace kv
