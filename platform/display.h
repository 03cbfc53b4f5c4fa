#pragma once
// The game window and its back surface on SDL: a render-target texture of the
// surface size, copied to the window on Flip. Window mode: a bordered window at
// (100, 100) with the surface size as client area. Full screen: desktop-sized
// full screen with the surface scaled to fit, aspect kept.
#include <functional>
#include <memory>
#include <string>

#include "platform/draw_target.h"
#include "platform/image_list.h"

union SDL_Event;

namespace kv {

// Where the back surface lands inside a window: the largest rectangle of the
// surface's aspect that fits, centred (black bars fill the rest).
struct FitRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FitRect&) const = default;
};
FitRect FitSurface(int surfaceW, int surfaceH, int windowW, int windowH);

// Maps a window position to a surface position through the fitted rectangle.
// Positions in the black bars map to points outside the surface.
void MapWindowToSurface(const FitRect& fit, int surfaceW, int surfaceH, int wx, int wy,
                        int& sx, int& sy);

class Display : public DrawTarget {
 public:
  // Opens the window (hidden until the first Reinitialize). Throws
  // std::runtime_error when no display can be opened.
  static std::unique_ptr<Display> Create(const std::string& caption);
  ~Display() override = default;

  // Size of the back surface; takes effect at once for the window's client
  // area, and for the back texture at the next Reinitialize.
  virtual void SetSurfaceSize(int width, int height) = 0;
  virtual void SetFullScreen(bool fullScreen) = 0;  // applied by Reinitialize
  virtual bool FullScreen() const = 0;
  // Releases and re-creates the renderer, back surface and every image
  // texture, with the current size and mode.
  virtual void Reinitialize() = 0;
  virtual bool Initialized() const = 0;

  // Wait for vertical blank on Flip (renderer vsync).
  virtual void SetWaitVBlank(bool on) = 0;
  virtual bool WaitVBlank() const = 0;

  // The system arrow (true) or no cursor at all (false) over the window.
  virtual void SetCursorVisible(bool visible) = 0;

  // Window pixel position -> back surface position (full screen scales).
  virtual void WindowToSurface(int wx, int wy, int& sx, int& sy) const = 0;

  // Writes the back surface of the last Flip as a PNG file.
  virtual bool SaveScreenshot(const std::string& path) = 0;

  // The image list whose items this display draws (textures are rebuilt when
  // an item's generation changes).
  virtual void SetImageList(const ImageList* images) = 0;

  // Hook called after the back surface was cleared-to-drawn and before the
  // window is presented, so that the option panels (drawn by a UI layer on top
  // of the surface) land in the same frame. Receives the SDL renderer as void*.
  virtual void SetOverlayHook(std::function<void(void* renderer)> hook) = 0;

  // Window id for event routing.
  virtual unsigned WindowId() const = 0;

  // Copy of the back surface as it is now (0xAARRGGBB pixels); empty when
  // the surface cannot be drawn on.
  virtual Picture ReadSurface() = 0;

  // Bumped whenever the renderer was created anew; textures made by others
  // (the option panels' font) must then be made again.
  virtual unsigned RendererGeneration() const = 0;

  // Window position and client size in screen pixels.
  virtual void WindowGeometry(int& x, int& y, int& w, int& h) const = 0;
};

}  // namespace kv
