#pragma once
// Keyboard state, read once per frame and queried by the Windows virtual-key
// codes the game uses.
#include <array>
#include <cstdint>

namespace kv {

namespace vk {
constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kSpace = 0x20;
constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr int kNumpad2 = 0x62, kNumpad4 = 0x64, kNumpad6 = 0x66, kNumpad8 = 0x68;
constexpr int kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF5 = 0x74, kF6 = 0x75;
constexpr int kF7 = 0x76, kF8 = 0x77, kF9 = 0x78, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
}  // namespace vk

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes a new snapshot of the keys held now.
  virtual void Update() = 0;
  // Whether the key was held at the last Update.
  bool Down(int virtualKey) const { return state_[static_cast<uint8_t>(virtualKey)]; }

 protected:
  std::array<bool, 256> state_{};
};

// Reads SDL's keyboard state.
class SdlKeyboard final : public Keyboard {
 public:
  void Update() override;
};

// Keys pressed by hand; Update copies the pending keys into the snapshot.
class FakeKeyboard final : public Keyboard {
 public:
  void Update() override { state_ = pending_; }
  void Set(int virtualKey, bool down) { pending_[static_cast<uint8_t>(virtualKey)] = down; }
  void ReleaseAll() { pending_.fill(false); }

 private:
  std::array<bool, 256> pending_{};
};

// SDL key code -> Windows virtual-key code (0 when the game has no use for it).
int SdlKeyToVirtualKey(int sdlKeycode);

}  // namespace kv
