#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {
namespace {

TEST(MessageBox, WithoutDisplayTheTextGoesToStderr) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  // Game texts are in the Western code page: 0xE9 is an e with an acute accent.
  ShowMessageBox("Kelvandor", "Caf\xE9 \"Graphics.DAT\" missing");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Kelvandor: Caf\xC3\xA9 \"Graphics.DAT\" missing\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace kv
