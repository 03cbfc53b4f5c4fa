// The game window on SDL: a renderer, a render-target texture as the back
// surface, and one texture per image item built from its decoded picture.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/display.h"

namespace kv {

// Returns an all-zero rectangle when any size is not positive. Worked example: a 640x480 surface
// in a 1920x1080 window compares 1920*480 = 921600 with 1080*640 = 691200, takes the second
// branch, and gives h = 1080, w = 640*1080/480 = 1440, x = (1920-1440)/2 = 240, y = 0.
FitRect FitSurface(int surfaceW, int surfaceH, int windowW, int windowH) {
  if (surfaceW <= 0 || surfaceH <= 0 || windowW <= 0 || windowH <= 0) return {};
  FitRect r;
  // Compare windowW/surfaceW with windowH/surfaceH without rounding.
  if (static_cast<int64_t>(windowW) * surfaceH <= static_cast<int64_t>(windowH) * surfaceW) {
    // The window is no wider in aspect than the surface, so the full width is used and the bars
    // lie above and below.
    r.w = windowW;
    // The 64-bit product cannot overflow, and integer division truncates, so the fitted size never
    // exceeds the window.
    r.h = static_cast<int>(static_cast<int64_t>(surfaceH) * windowW / surfaceW);
  } else {
    r.h = windowH;
    // The window is wider in aspect than the surface, so the full height is used and the bars lie
    // left and right.
    r.w = static_cast<int>(static_cast<int64_t>(surfaceW) * windowH / surfaceH);
  }
  // When the leftover is odd, the extra pixel goes to the right or bottom bar.
  r.x = (windowW - r.w) / 2;
  r.y = (windowH - r.h) / 2;
  return r;
}

namespace {
// Rounds towards negative infinity, whereas C++ division truncates towards zero. For example,
// -640/1440 truncates to 0, but the remainder is non-zero and the signs differ, so the result is
// -1. Window points left of or above the fitted rectangle thus map to negative surface positions,
// not to 0. b must not be zero.
int FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}
}  // namespace

void MapWindowToSurface(const FitRect& fit, int surfaceW, int surfaceH, int wx, int wy, int& sx,
                        int& sy) {
  // With no fitted area there is nothing to scale by, so window positions pass through unchanged.
  if (fit.w <= 0 || fit.h <= 0) {
    sx = wx;
    sy = wy;
    return;
  }
  // With fit {240, 0, 1440, 1080} and surface width 640: wx = 240 gives 0, wx = 1679 gives
  // 1439*640/1440, floored to 639, wx = 1680 gives 640 (outside), and wx = 239 gives -1.
  sx = FloorDiv(static_cast<int64_t>(wx - fit.x) * surfaceW, fit.w);
  sy = FloorDiv(static_cast<int64_t>(wy - fit.y) * surfaceH, fit.h);
}

namespace {

// Top-left corner of the window in window mode, used at creation and by Reinitialize.
constexpr int kWindowLeft = 100;
constexpr int kWindowTop = 100;

// One image item's texture and what it was built from.
struct ItemTexture {
  SDL_Texture* texture = nullptr;
  uint32_t generation = 0;
  // Address of the picture's pixel buffer at build time; together with width and height it detects
  // a replaced picture even when the generation is unchanged.
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  // The renderer generation the texture was built under; a mismatch means the texture belongs to a
  // released renderer.
  unsigned rendererGeneration = 0;
  bool failed = false;  // the picture could not be made a texture; not retried until it changes
};

// The window exists from construction on; the renderer and back texture exist only after
// Reinitialize. Until then canDraw_ is false, and Clear, Draw, Flip and ReadSurface do nothing or
// return empty.
class SdlDisplay final : public Display {
 public:
  // The window starts hidden at the default 640x480. If creating it fails, the subsystem start is
  // undone before throwing, matching the quit in the destructor.
  explicit SdlDisplay(const std::string& caption) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      throw std::runtime_error(std::string("Cannot open the display: ") + SDL_GetError());
    }
    window_ = SDL_CreateWindow(caption.c_str(), kWindowLeft, kWindowTop, width_, height_,
                               SDL_WINDOW_HIDDEN);
    if (!window_) {
      std::string error = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      throw std::runtime_error("Cannot open the display: " + error);
    }
  }

  // The renderer and its textures are released before the window they belong to.
  ~SdlDisplay() override {
    ReleaseRenderer();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Before the first Reinitialize this is the requested size; afterwards it is the back texture's
  // size, which lags SetSurfaceSize until the next Reinitialize.
  int Width() const override { return back_ ? backW_ : width_; }
  int Height() const override { return back_ ? backH_ : height_; }
  bool CanDraw() const override { return canDraw_; }

  // Clears the current render target, which outside Flip is the back texture.
  void Clear() override {
    if (!canDraw_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }

  // The item's index and pattern are range-checked, and the texture is built or reused first; a
  // picture whose texture could not be made draws nothing.
  void Draw(const ImageList& images, int index, int pattern, int x, int y) override {
    if (!canDraw_ || index < 0 || index >= images.Count()) return;
    const ImageItem& item = images[index];
    if (item.picture.Empty() || pattern < 0 || pattern >= item.PatternCount()) return;
    SDL_Texture* texture = TextureFor(images, index);
    if (!texture) return;
    const int pw = item.PatternWidth();
    const int ph = item.PatternHeight();
    // Patterns are laid out row by row across the picture. With a 96-pixel-wide picture and
    // 32-pixel patterns, across = 3, so pattern 4 is column 1, row 1, with its source at (32, ph).
    const int across = item.picture.width / pw;
    const SDL_Rect src{(pattern % across) * pw, (pattern / across) * ph, pw, ph};
    // Copied at pattern size, unscaled; transparent pixels drop out through the texture's alpha
    // blending.
    const SDL_Rect dst{x, y, pw, ph};
    SDL_RenderCopy(renderer_, texture, &src, &dst);
  }

  // The order matters: the overlay draws into the back texture while it is still the target. Only
  // then does the window become the target, get cleared to black for the bars, receive the back
  // texture and get presented. The back texture is made the target again so that the next frame
  // draws there. Flip does not clear the back texture.
  void Flip() override {
    if (!canDraw_) return;
    if (overlay_) overlay_(renderer_);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{0, 0, backW_, backH_};
    // In window mode the surface is copied 1:1 at the top left; in full screen it is fitted to the
    // renderer's output size.
    if (fullScreen_) {
      int ow = 0, oh = 0;
      SDL_GetRendererOutputSize(renderer_, &ow, &oh);
      const FitRect fit = FitSurface(backW_, backH_, ow, oh);
      dst = {fit.x, fit.y, fit.w, fit.h};
    }
    SDL_RenderCopy(renderer_, back_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    SDL_SetRenderTarget(renderer_, back_);
  }

  void SetSurfaceSize(int width, int height) override {
    // Sizes are clamped to at least 1.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // In full screen with a back texture, the window keeps its desktop size.
    if (!fullScreen_ || !back_) SDL_SetWindowSize(window_, width_, height_);
  }

  void SetFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
  bool FullScreen() const override { return fullScreen_; }

  void Reinitialize() override {
    // Draw calls made during the rebuild are dropped. If creating the renderer or the back texture
    // throws, canDraw_ stays false.
    canDraw_ = false;
    ReleaseRenderer();
    // The window is shown and its renderer made before it is placed: making
    // the first renderer may re-create the window, which forgets its place.
    SDL_ShowWindow(window_);
    // Target-texture support is required because the back surface is a render target.
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE;
    if (waitVBlank_) flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!renderer_) {
      throw std::runtime_error(std::string("Cannot create the draw surface: ") + SDL_GetError());
    }

    if (fullScreen_) {
      // Border-less over the whole desktop. The explicit place and size also
      // hold where no window manager carries out the full-screen request.
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_DisplayMode desktop;
      if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
        SDL_SetWindowPosition(window_, 0, 0);
        SDL_SetWindowSize(window_, desktop.w, desktop.h);
      }
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, width_, height_);
      SDL_SetWindowPosition(window_, kWindowLeft, kWindowTop);
    }
    // Bumped once per new renderer; ItemTexture entries and outside users compare against it.
    ++rendererGeneration_;
    back_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              width_, height_);
    if (!back_) {
      throw std::runtime_error(std::string("Cannot create the back surface: ") + SDL_GetError());
    }
    backW_ = width_;
    backH_ = height_;
    // With no blending, copying to the window replaces pixels whatever the back texture's alpha
    // is.
    SDL_SetTextureBlendMode(back_, SDL_BLENDMODE_NONE);
    SDL_SetRenderTarget(renderer_, back_);
    initialized_ = true;
    canDraw_ = true;
    // Clears the new back texture, which has just become the target.
    Clear();

    // Every picture of the linked image list gets its texture again now, so
    // that the first frames do not stall on building them.
    if (images_) {
      for (int i = 0; i < images_->Count(); ++i) {
        if (!(*images_)[i].picture.Empty()) TextureFor(*images_, i);
      }
    }
  }

  bool Initialized() const override { return initialized_; }

  void SetWaitVBlank(bool on) override {
    waitVBlank_ = on;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // Applied to the running renderer only where SDL offers it; otherwise the new setting takes
    // effect through the renderer flags at the next Reinitialize.
    if (renderer_) SDL_RenderSetVSync(renderer_, on ? 1 : 0);
#endif
  }
  bool WaitVBlank() const override { return waitVBlank_; }

  void SetCursorVisible(bool visible) override {
    // cursorShown_ starts at -1, so the first call always reaches SDL; later calls with an
    // unchanged value do nothing.
    if (cursorShown_ == static_cast<int>(visible)) return;
    cursorShown_ = visible ? 1 : 0;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  void WindowToSurface(int wx, int wy, int& sx, int& sy) const override {
    // In window mode the surface lies 1:1 at the window's top left, so positions need no mapping.
    if (!fullScreen_ || !back_) {
      sx = wx;
      sy = wy;
      return;
    }
    int ww = 0, wh = 0;
    // Full-screen mapping fits the surface to the window size reported by SDL.
    SDL_GetWindowSize(window_, &ww, &wh);
    MapWindowToSurface(FitSurface(backW_, backH_, ww, wh), backW_, backH_, wx, wy, sx, sy);
  }

  bool SaveScreenshot(const std::string& path) override {
    Picture picture = ReadSurface();
    if (picture.Empty()) return false;
    // The SDL surface wraps the picture's pixels with a pitch of width*4, so the picture must
    // outlive it; the surface is freed before the picture goes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        picture.pixels.data(), picture.width, picture.height, 32, picture.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
  }

  Picture ReadSurface() override {
    Picture picture;
    // Reads the current render target, which outside Flip is the back texture, still holding the
    // last presented frame.
    if (!canDraw_) return picture;
    picture.width = backW_;
    picture.height = backH_;
    // The size_t product avoids int overflow on large surfaces.
    picture.pixels.resize(static_cast<size_t>(backW_) * static_cast<size_t>(backH_));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                             backW_ * 4) != 0) {
      // A failed read returns an empty picture rather than a partly filled one.
      return {};
    }
    return picture;
  }

  // Not owned. Reinitialize dereferences it, so it must stay valid while set.
  void SetImageList(const ImageList* images) override { images_ = images; }

  void SetOverlayHook(std::function<void(void*)> hook) override { overlay_ = std::move(hook); }

  unsigned WindowId() const override { return SDL_GetWindowID(window_); }
  unsigned RendererGeneration() const override { return rendererGeneration_; }

  void WindowGeometry(int& x, int& y, int& w, int& h) const override {
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
  }

 private:
  // The texture of one item, made again when the item was restored, its
  // picture replaced, or the renderer re-created.
  SDL_Texture* TextureFor(const ImageList& images, int index) {
    // Remembers the last list's cache so repeated draws from one list skip the map lookup. The
    // pointer to the map value stays valid until ReleaseRenderer clears the map and resets both
    // members.
    if (&images != lastList_) {
      lastList_ = &images;
      lastCache_ = &caches_[&images];
    }
    std::vector<ItemTexture>& cache = *lastCache_;
    // The cache grows to the list's count and never shrinks.
    if (cache.size() < static_cast<size_t>(images.Count())) cache.resize(static_cast<size_t>(images.Count()));
    ItemTexture& t = cache[static_cast<size_t>(index)];
    const ImageItem& item = images[index];
    // A texture, or a recorded failure, is reused only while the generation, pixel buffer address,
    // size and renderer generation all match. A failed picture is therefore retried only after one
    // of them changes.
    if ((t.texture || t.failed) && t.generation == item.generation &&
        t.pixels == item.picture.pixels.data() && t.width == item.picture.width &&
        t.height == item.picture.height && t.rendererGeneration == rendererGeneration_) {
      return t.texture;
    }
    // Only a texture of the current renderer is destroyed here; textures of an older renderer went
    // with it.
    if (t.texture && t.rendererGeneration == rendererGeneration_) SDL_DestroyTexture(t.texture);
    t = ItemTexture{};
    t.generation = item.generation;
    t.pixels = item.picture.pixels.data();
    t.width = item.picture.width;
    t.height = item.picture.height;
    t.rendererGeneration = rendererGeneration_;
    t.texture = BuildTexture(item);
    t.failed = t.texture == nullptr;
    return t.texture;
  }

  SDL_Texture* BuildTexture(const ImageItem& item) {
    const Picture& p = item.picture;
    // A pixel buffer smaller than width*height is rejected before any texture is made.
    if (p.pixels.size() < static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) return nullptr;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    if (!texture) {
      SDL_Log("Picture %s (%dx%d) cannot be drawn: %s", item.name.c_str(), p.width, p.height,
              SDL_GetError());
      return nullptr;
    }
    // The transparent colour is packed as 0x00RRGGBB to compare with the low 24 bits of each
    // pixel.
    const uint32_t key = (uint32_t{item.transparentColor.r} << 16) |
                         (uint32_t{item.transparentColor.g} << 8) | item.transparentColor.b;
    scratch_.resize(p.pixels.size());
    for (size_t i = 0; i < p.pixels.size(); ++i) {
      const uint32_t rgb = p.pixels[i] & 0x00FFFFFFu;
      // Pixels matching the key get alpha 0, and every other pixel gets alpha 0xFF, so any alpha
      // in the source picture is ignored. scratch_ is reused across builds.
      scratch_[i] = (item.transparent && rgb == key) ? rgb : (rgb | 0xFF000000u);
    }
    SDL_UpdateTexture(texture, nullptr, scratch_.data(), p.width * 4);
    // Blending makes the alpha-0 key pixels invisible when drawn.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
  }

  void ReleaseRenderer() {
    // Textures go with their renderer.
    caches_.clear();
    lastList_ = nullptr;
    lastCache_ = nullptr;
    // back_ is reset so that Width and Height fall back to the requested size.
    back_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* back_ = nullptr;
  int width_ = 640, height_ = 480;  // requested surface size
  int backW_ = 0, backH_ = 0;       // size of the back texture
  bool fullScreen_ = false;
  bool waitVBlank_ = true;
  bool initialized_ = false;
  bool canDraw_ = false;
  // -1 means the cursor state was never set through this display.
  int cursorShown_ = -1;
  unsigned rendererGeneration_ = 0;
  const ImageList* images_ = nullptr;
  std::function<void(void*)> overlay_;
  // One texture cache per image list, indexed like the list.
  std::map<const ImageList*, std::vector<ItemTexture>> caches_;
  const ImageList* lastList_ = nullptr;
  std::vector<ItemTexture>* lastCache_ = nullptr;
  // Conversion buffer for BuildTexture.
  std::vector<uint32_t> scratch_;
};

}  // namespace

// The window opens here and any failure throws; nothing can be drawn before Reinitialize.
std::unique_ptr<Display> Display::Create(const std::string& caption) {
  return std::make_unique<SdlDisplay>(caption);
}

}  // namespace kv
