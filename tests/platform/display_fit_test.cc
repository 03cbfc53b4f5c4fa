#include <gtest/gtest.h>

#include "platform/display.h"

namespace kv {
namespace {

TEST(FitSurfaceTest, KeepsAspectAndCentres) {
  struct Case {
    int sw, sh, ww, wh;
    FitRect fit;
  };
  const Case cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},       // same size
      {640, 480, 1280, 960, {0, 0, 1280, 960}},     // exact double
      {640, 480, 1920, 1080, {240, 0, 1440, 1080}}, // wide screen: bars left and right
      {800, 600, 1280, 1024, {0, 32, 1280, 960}},   // tall screen: bars above and below
      {640, 480, 0, 0, {0, 0, 0, 0}},               // no window yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitSurface(c.sw, c.sh, c.ww, c.wh), c.fit) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
  }
}

TEST(FitSurfaceTest, MapsWindowPositionsBackToTheSurface) {
  const FitRect fit = FitSurface(640, 480, 1920, 1080);  // scale 2.25, 240 pixels of bar on the left
  struct Case {
    int wx, wy, sx, sy;
  };
  const Case cases[] = {
      {240, 0, 0, 0},         // top-left corner of the picture
      {1679, 1079, 639, 479}, // bottom-right pixel
      {960, 540, 320, 240},   // centre
      {0, 0, -107, 0},        // in the left bar: outside the surface
  };
  for (const Case& c : cases) {
    int sx = 0, sy = 0;
    MapWindowToSurface(fit, 640, 480, c.wx, c.wy, sx, sy);
    EXPECT_EQ(sx, c.sx) << c.wx << "," << c.wy;
    EXPECT_EQ(sy, c.sy) << c.wx << "," << c.wy;
  }
}

}  // namespace
}  // namespace kv
