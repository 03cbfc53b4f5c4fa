#pragma once
// Where the game draws: the back surface of the window, or a recording target
// in tests and headless runs.
#include <string>
#include <vector>

#include "platform/image_list.h"

namespace kv {

class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  // Size of the back surface in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // False while the surface cannot be drawn on (not initialised, being rebuilt).
  virtual bool CanDraw() const = 0;
  // Fills the whole back surface with black.
  virtual void Clear() = 0;
  // Draws pattern `pattern` of image item `index` with its top-left corner at
  // (x, y), leaving out transparent pixels. A pattern outside 0..count-1 or an
  // empty picture draws nothing.
  virtual void Draw(const ImageList& images, int index, int pattern, int x, int y) = 0;
  // Presents the whole back surface.
  virtual void Flip() = 0;
};

// Logs every Draw call (image index, pattern, x, y) so that tests can assert
// exactly what a frame draws.
class RecordingDrawTarget final : public DrawTarget {
 public:
  struct Blit {
    int image, pattern, x, y;
    bool operator==(const Blit&) const = default;
  };
  RecordingDrawTarget(int width = 640, int height = 480) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool CanDraw() const override { return canDraw; }
  void Clear() override {
    ++clears;
    blits.clear();
  }
  void Draw(const ImageList&, int index, int pattern, int x, int y) override {
    blits.push_back({index, pattern, x, y});
  }
  void Flip() override { ++flips; }
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  std::vector<Blit> blits;  // since the last Clear
  int clears = 0;
  int flips = 0;
  bool canDraw = true;

 private:
  int width_, height_;
};

}  // namespace kv
