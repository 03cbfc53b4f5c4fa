// What a blit through the display costs over a plain SDL_RenderCopy of the
// same pattern onto the same back surface, measured in one run, and what
// re-making an item's texture costs (once per picture change, not per frame).
// Headless by default (dummy video driver, software renderer). The ratio is
// the line to read.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/display.h"
#include "platform/image_list.h"

namespace {

constexpr int kBlits = 20000;
constexpr int kRounds = 3;

double BestMs(const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  auto display = kv::Display::Create("Kelvandor");
  display->Reinitialize();

  // A tank sheet: 64 patterns of 64 x 64, fuchsia background.
  kv::ImageList images;
  const int item = kv::img::kFirstTank;
  kv::Picture sheet;
  sheet.width = sheet.height = 512;
  sheet.pixels.resize(512 * 512);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      const int dx = x % 64 - 32, dy = y % 64 - 32;
      sheet.pixels[static_cast<size_t>(y * 512 + x)] =
          dx * dx + dy * dy < 400 ? 0xFF000000u | static_cast<uint32_t>(x * 997 + y * 31) : 0xFFFF00FFu;
    }
  }
  images.SetPicture(item, sheet);
  display->SetImageList(&images);
  display->Draw(images, item, 0, 0, 0);  // texture made once before timing

  SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(display->WindowId()));
  SDL_Texture* raw = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 512, 512);
  SDL_UpdateTexture(raw, nullptr, sheet.pixels.data(), 512 * 4);
  SDL_SetTextureBlendMode(raw, SDL_BLENDMODE_BLEND);

  const double rawMs = BestMs([&] {
    for (int i = 0; i < kBlits; ++i) {
      const int p = i % 64;
      const SDL_Rect src{(p % 8) * 64, (p / 8) * 64, 64, 64};
      const SDL_Rect dst{(i * 37) % 576, (i * 53) % 416, 64, 64};
      SDL_RenderCopy(renderer, raw, &src, &dst);
    }
    SDL_RenderFlush(renderer);
  });
  const double drawMs = BestMs([&] {
    for (int i = 0; i < kBlits; ++i) display->Draw(images, item, i % 64, (i * 37) % 576, (i * 53) % 416);
    SDL_RenderFlush(renderer);
  });
  const double rebuildMs = BestMs([&] {
    for (int i = 0; i < 20; ++i) {
      images.Restore(item);
      display->Draw(images, item, 0, 0, 0);
    }
    SDL_RenderFlush(renderer);
  }) / 20.0;

  std::printf("display_bench: %d blits of 64x64: plain SDL_RenderCopy %.1f ms, Display::Draw %.1f ms\n", kBlits,
              rawMs, drawMs);
  std::printf("display_bench: draw/plain ratio %.2f\n", drawMs / rawMs);
  std::printf("display_bench: re-making a 512x512 texture %.2f ms (= %.0f blits)\n", rebuildMs,
              rebuildMs / (rawMs / kBlits));
  SDL_DestroyTexture(raw);
  return 0;
}
