/*
 * Draws the game's option panels with Dear ImGui in a context of its own, fed with SDL input
 * gathered between frames. A frame is BeginFrame, then the control methods, then EndFrame.
 * Top-level panels are only queued while the frame is built and are drawn sorted by zOrder at
 * EndFrame. A control outside any panel gets a borderless window of its own. Handlers fired by
 * clicks run after ImGui::Render. The display's overlay hook paints a finished frame; a paint
 * without one marks the UI inactive, so it stops claiming mouse and keyboard.
 */
#include "platform/flat_ui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/flat_ui_render.h"
#include "platform/text.h"

namespace kv {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kFontSize = 11.0f;

// Every character of code page 1252.
const ImWchar kCp1252Ranges[] = {
    0x0020, 0x00FF, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0178, 0x017D, 0x017E,
    0x0192, 0x0192, 0x02C6, 0x02C6, 0x02DC, 0x02DC, 0x2013, 0x2014, 0x2018, 0x201A,
    0x201C, 0x201E, 0x2020, 0x2022, 0x2026, 0x2026, 0x2030, 0x2030, 0x2039, 0x203A,
    0x20AC, 0x20AC, 0x2122, 0x2122, 0};

// ImGui takes colour channels as floats from 0 to 1, so the 0–255 values are scaled and the colour
// is made opaque.
ImVec4 Color(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

const ImVec4 kBlack = Color(0, 0, 0);
const ImVec4 kGreen = Color(0, 128, 0);
const ImVec4 kLime = Color(0, 255, 0);
const ImVec4 kDarkGreen = Color(0, 56, 0);
const ImVec4 kSelected = Color(51, 102, 153);
const ImVec4 kWhite = Color(255, 255, 255);

void ApplyFlatStyle(ImGuiStyle& style) {
  style.WindowRounding = style.ChildRounding = style.FrameRounding = 0.0f;
  style.PopupRounding = style.ScrollbarRounding = style.GrabRounding = style.TabRounding = 0.0f;
  style.WindowBorderSize = style.ChildBorderSize = style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.TabBorderSize = 1.0f;
  style.WindowPadding = ImVec2(0, 0);
  style.FramePadding = ImVec2(4, 4);  // 11 px text in a 19 px high field
  style.ItemSpacing = ImVec2(4, 2);
  style.ItemInnerSpacing = ImVec2(5, 4);
  style.ScrollbarSize = 12.0f;
  style.WindowMinSize = ImVec2(1, 1);
  style.AntiAliasedLines = false;
  style.AntiAliasedLinesUseTex = false;
  style.AntiAliasedFill = false;

  ImVec4* c = style.Colors;
  // Every colour starts black, and only the ones set below differ.
  for (int i = 0; i < ImGuiCol_COUNT; ++i) c[i] = kBlack;
  c[ImGuiCol_Text] = kLime;
  c[ImGuiCol_TextDisabled] = kGreen;
  c[ImGuiCol_Border] = kGreen;
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBgHovered] = Color(0, 32, 0);
  c[ImGuiCol_FrameBgActive] = Color(0, 40, 0);
  c[ImGuiCol_ButtonHovered] = kDarkGreen;
  c[ImGuiCol_ButtonActive] = kGreen;
  c[ImGuiCol_CheckMark] = kLime;
  c[ImGuiCol_Header] = kSelected;
  c[ImGuiCol_HeaderHovered] = Color(32, 72, 112);
  c[ImGuiCol_HeaderActive] = kSelected;
  c[ImGuiCol_Tab] = kBlack;
  c[ImGuiCol_TabHovered] = kDarkGreen;
  c[ImGuiCol_TabActive] = kDarkGreen;
  c[ImGuiCol_TabUnfocused] = kBlack;
  c[ImGuiCol_TabUnfocusedActive] = kDarkGreen;
  c[ImGuiCol_ScrollbarGrab] = kGreen;
  c[ImGuiCol_ScrollbarGrabHovered] = Color(0, 160, 0);
  c[ImGuiCol_ScrollbarGrabActive] = kLime;
  c[ImGuiCol_SliderGrab] = kGreen;
  c[ImGuiCol_SliderGrabActive] = kLime;
  c[ImGuiCol_Separator] = kGreen;
  c[ImGuiCol_TextSelectedBg] = kSelected;
  // Transparent, so keyboard navigation draws no highlight and an open modal does not darken the
  // game behind it.
  c[ImGuiCol_NavHighlight] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
}

ImFont* LoadFont(ImGuiIO& io, const char* path) {
  std::error_code ec;
  // A missing font file gives null. The constructor then falls back to ImGui's built-in font for
  // regular text, and chat edits use the current font when bold is null.
  if (!std::filesystem::exists(path, ec)) return nullptr;
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  return io.Fonts->AddFontFromFileTTF(path, kFontSize, &config, kCp1252Ranges);
}

// Characters the game's code page can hold; others are not typed in.
bool Representable(ImWchar c) {
  // Control characters and DEL are refused outright.
  if (c < 0x20 || c == 0x7F) return false;
  char utf8[5] = {};
  ImTextCharToUtf8(utf8, c);
  const std::string cp = Utf8ToCp1252(utf8);
  // A character is accepted only when it converts to exactly one byte other than DEL.
  return cp.size() == 1 && cp[0] != '\x7F';
}

size_t CountCodePoints(const char* s, int length) {
  size_t n = 0;
  for (int i = 0; i < length; ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the others counts code
    // points. For "é1" (C3 A9 31), A9 is skipped and the count is 2.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Passed to ImGui as the callback's user data. A maxLength of 0 means no limit.
struct EditLimit {
  int maxLength = 0;
  bool digitsOnly = false;
};

int EditCallback(ImGuiInputTextCallbackData* data) {
  const auto* limit = static_cast<const EditLimit*>(data->UserData);
  // Returning non-zero makes ImGui discard the character.
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    const ImWchar c = data->EventChar;
    // Numeric fields accept only digits and '-'.
    if (limit->digitsOnly) return (c >= '0' && c <= '9') || c == '-' ? 0 : 1;
    return Representable(c) ? 0 : 1;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit && limit->maxLength > 0) {
    // Over the limit: take back what was just typed or pasted before the cursor.
    size_t count = CountCodePoints(data->Buf, data->BufTextLen);
    const size_t max = static_cast<size_t>(limit->maxLength);
    if (count <= max) return 0;
    int end = data->CursorPos;
    int start = end;
    // The loop steps back one code point at a time from the cursor, passing over continuation
    // bytes. With a limit of 5 and "efg" pasted to make "abcdefg" (cursor 7), start moves 7→6→5
    // and "fg" is removed, leaving "abcde".
    while (count > max && start > 0) {
      --start;
      while (start > 0 && (static_cast<unsigned char>(data->Buf[start]) & 0xC0) == 0x80) --start;
      --count;
    }
    if (end > start) data->DeleteChars(start, end - start);
    if (count > max) {  // cursor at the start: cut the end instead
      int cut = data->BufTextLen;
      while (count > max && cut > 0) {
        --cut;
        while (cut > 0 && (static_cast<unsigned char>(data->Buf[cut]) & 0xC0) == 0x80) --cut;
        --count;
      }
      // This trims whole code points from the end of the text.
      data->DeleteChars(cut, data->BufTextLen - cut);
    }
  }
  return 0;
}

// SDL's clipboard string must be released with SDL_free, so it is copied here, and the returned
// pointer refers to this copy until the next call.
std::string ClipboardBuffer;

const char* GetClipboard(void*) {
  char* text = SDL_GetClipboardText();
  ClipboardBuffer = text ? text : "";
  SDL_free(text);
  return ClipboardBuffer.c_str();
}

void SetClipboard(void*, const char* text) { SDL_SetClipboardText(text); }

struct Rect {
  float x, y, w, h;
  // The rectangle is half-open: its right and bottom edges are outside.
  bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

}  // namespace

struct FlatUi::Impl {
  Display* display = nullptr;
  ImGuiContext* context = nullptr;
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
  FlatUiRenderer renderer;

  // Input gathered between frames; a press and release between two frames
  // still counts as a click.
  float mouseX = -1.0f, mouseY = -1.0f;
  bool mouseHeld[3] = {};
  bool mousePressed[3] = {};
  float wheel = 0.0f;
  // Indexed by SDL scancode. Key ignores scancodes outside 0–511.
  bool keyHeld[512] = {};
  bool keyPressed[512] = {};
  // Bits kCtrl, kShift and kAlt, as last passed to Key.
  int modifiers = 0;
  // SDL tick count at the previous BeginFrame, used for ImGui's frame time.
  Uint32 lastTicks = 0;

  // Frame state.
  bool inFrame = false;
  int depth = 0;          // panels open around the control being drawn
  // True while drawing inside a control's own window, where the control fills the window from
  // (0,0).
  bool freeStanding = false;
  // A top-level panel and its content. It is drawn at EndFrame, once all panels are known and can
  // be sorted by zOrder.
  struct Deferred {
    TFlatPanel* panel;
    std::function<void()> body;
  };
  std::vector<Deferred> panels;
  // rects collects the window areas of the frame being built. lastRects holds those of the last
  // finished frame, for CapturesMouseAt.
  std::vector<Rect> rects, lastRects;
  // Game handlers fired during the frame. EndFrame runs them after Render, not while controls are
  // being drawn.
  std::vector<std::function<void()>> callbacks;
  // EndFrame takes the focus away from a focused edit that is not in this list.
  std::vector<const TFlatEdit*> drawnEdits;
  TFlatEdit* focusedEdit = nullptr;
  // Set by Focus and cleared once the edit becomes active. BeginFrame drops it at the sixth frame
  // it is still pending.
  TFlatEdit* pendingFocus = nullptr;
  // Text typed while an edit is being given the focus waits for it.
  std::string pendingText;
  int pendingFrames = 0;
  bool typing = false, lastTyping = false;  // a text field has the focus
  bool frameReady = false;  // finished, not yet painted
  bool active = false;      // a frame was made since the last flip
  // The page last shown for each tab control, -1 before its first frame. It differs from tabIndex
  // when the game switched pages itself.
  std::map<const TFlatTabControl*, int> shownTab;
  // While a spin field is being edited, its text is kept here, so partial input such as "-" is not
  // overwritten by the value each frame.
  struct SpinState {
    std::string text;
    bool editing = false;
  };
  std::map<const TFlatSpinEditInteger*, SpinState> spins;

  // Every entry point makes this context current before calling ImGui, because the constructor
  // restores whatever context was current before it.
  void MakeCurrent() const { ImGui::SetCurrentContext(context); }

  void Queue(const std::function<void()>& callback) {
    if (callback) callbacks.push_back(callback);
  }

  // Position of a control in the window being drawn: relative to its
  // parent, whose own place in that window is origin.
  ImVec2 origin{0, 0};
  ImVec2 Pos(const TControl& c) const {
    // In a window of its own, the control fills the window, so it sits at (0,0).
    return freeStanding ? ImVec2(0, 0)
                        : ImVec2(origin.x + static_cast<float>(c.left), origin.y + static_cast<float>(c.top));
  }

  // Runs draw inside a window of its own when the control is not on a panel.
  void Place(const TControl& c, float defaultW, float defaultH, const std::function<void()>& draw) {
    // Inside a panel, the control is drawn into the panel's window at its own position.
    if (depth > 0) {
      draw();
      return;
    }
    // A width or height of zero or less takes the control's default. A button with width 0, for
    // example, gets a window 109 px wide.
    const float w = c.width > 0 ? static_cast<float>(c.width) : defaultW;
    const float h = c.height > 0 ? static_cast<float>(c.height) : defaultH;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(c.left), static_cast<float>(c.top)));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    // The address gives each control a window id that is unique and stays the same from frame to
    // frame.
    const std::string id = "##free" + std::to_string(reinterpret_cast<uintptr_t>(&c));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    // The window has no background, but its area still counts for mouse capture.
    rects.push_back({static_cast<float>(c.left), static_cast<float>(c.top), w, h});
    freeStanding = true;
    draw();
    freeStanding = false;
    ImGui::End();
  }

  void DrawTopPanel(TFlatPanel& p, const std::function<void()>& body) {
    const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(p.left), static_cast<float>(p.top)));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    const std::string id = "##panel" + std::to_string(reinterpret_cast<uintptr_t>(&p));
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    // Panels are painted and hit in the game's z-order, not in click order.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    rects.push_back({static_cast<float>(p.left), static_cast<float>(p.top), w, h});
    // Children of a top panel are placed relative to the panel window itself.
    origin = ImVec2(0, 0);
    ++depth;
    if (body) body();
    --depth;
    ImGui::End();
  }

  void DrawEdit(TFlatEdit& e, bool chat) {
    ImGui::PushID(&e);
    if (chat) {
      ImGui::PushFont(bold ? bold : ImGui::GetFont());
      ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
      // The chat line is 19 pixels high: fit the field into it.
      if (e.height > 0) {
        // The vertical padding centres the text. A height of 19 with an 11 px font gives a padding
        // of 4, and 11 + 2·4 = 19.
        const float pad = std::max(0.0f, (static_cast<float>(e.height) - ImGui::GetFontSize()) / 2.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, pad));
      } else {
        // The padding is pushed unchanged so that the single pop at the end balances in both
        // branches.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImGui::GetStyle().FramePadding);
      }
    }
    ImGui::SetCursorPos(Pos(e));
    ImGui::SetNextItemWidth(e.width > 0 ? static_cast<float>(e.width) : 121.0f);
    // This applies to the next item, the input field. It is requested every frame until the edit
    // reports active.
    if (pendingFocus == &e) ImGui::SetKeyboardFocusHere();
    // e.text is kept in code page 1252 and ImGui edits UTF-8, so the text is converted in both
    // directions.
    std::string utf8 = Cp1252ToUtf8(e.text);
    EditLimit limit{e.maxLength, false};
    if (ImGui::InputText("##edit", &utf8,
                         ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit,
                         EditCallback, &limit)) {
      e.text = Utf8ToCp1252(utf8);
      // A final cut in bytes of the converted text, applied to whatever the callback let through.
      if (e.maxLength > 0 && e.text.size() > static_cast<size_t>(e.maxLength)) {
        e.text.resize(static_cast<size_t>(e.maxLength));
      }
    }
    // IsItemActive stays true while the field holds the keyboard focus.
    e.focused = ImGui::IsItemActive();
    if (e.focused) typing = true;
    if (e.focused) {
      focusedEdit = &e;
      if (pendingFocus == &e) pendingFocus = nullptr;
    } else if (focusedEdit == &e) {
      focusedEdit = nullptr;
    }
    // While its focus is still pending, the edit already reports focused, so EditHasFocus and the
    // game see it at once.
    if (pendingFocus == &e) e.focused = true;
    drawnEdits.push_back(&e);
    if (chat) {
      ImGui::PopStyleVar();
      ImGui::PopStyleColor();
      ImGui::PopFont();
    }
    ImGui::PopID();
  }
};

FlatUi::FlatUi(Display* display) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.display = display;
  // The context that was current before is restored at the end of the constructor.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  d.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(d.context);
  ImGuiIO& io = ImGui::GetIO();
  // No ini or log files are written. Window placement is set again every frame.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigInputTextCursorBlink = true;
  io.SetClipboardTextFn = SetClipboard;
  io.GetClipboardTextFn = GetClipboard;
  // Through this key map, ImGui reads its editing keys from io.KeysDown at these SDL scancode
  // indices. BeginFrame fills io.KeysDown from keyHeld.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;

  d.regular = LoadFont(io, kFontPath);
  // Without the TTF file, ImGui's built-in font is used for regular text. bold may stay null.
  if (!d.regular) d.regular = io.Fonts->AddFontDefault();
  d.bold = LoadFont(io, kBoldFontPath);
  io.FontDefault = d.regular;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Builds the font atlas before the first NewFrame. The pixel pointer itself is not used here.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ApplyFlatStyle(ImGui::GetStyle());
  d.lastTicks = SDL_GetTicks();

  if (display) {
    // The display calls this with its SDL renderer when it paints.
    display->SetOverlayHook([this](void* renderer) {
      Impl& ui = *impl_;
      ui.MakeCurrent();
      if (ui.frameReady) {
        ui.renderer.Render(static_cast<SDL_Renderer*>(renderer), ui.display->RendererGeneration());
        ui.frameReady = false;
      } else {
        // A frame without the controls: none of them takes input now.
        ui.active = false;
        ui.lastRects.clear();
        if (ui.focusedEdit) ui.focusedEdit->focused = false;
        ui.focusedEdit = nullptr;
      }
    });
  }
  // The caller's context is made current again.
  if (previous) ImGui::SetCurrentContext(previous);
}

FlatUi::~FlatUi() {
  // The hook captures this object, so it is removed before the object is destroyed.
  if (impl_->display) impl_->display->SetOverlayHook(nullptr);
  ImGui::DestroyContext(impl_->context);
}

void FlatUi::MouseMove(int x, int y) {
  impl_->mouseX = static_cast<float>(x);
  impl_->mouseY = static_cast<float>(y);
}

void FlatUi::MouseButton(int button, bool down) {
  // Only left, right and middle (0 to 2) are tracked.
  if (button < 0 || button > 2) return;
  impl_->mouseHeld[button] = down;
  if (down) impl_->mousePressed[button] = true;
}

void FlatUi::MouseWheel(int steps) { impl_->wheel += static_cast<float>(steps); }

void FlatUi::Key(int scancode, bool down, int modifiers) {
  // Scancodes outside the key arrays are ignored.
  if (scancode < 0 || scancode >= 512) return;
  // ENTER and ESC belong to the form: an edit keeps its text and its focus.
  if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER ||
      scancode == SDL_SCANCODE_ESCAPE) {
    return;
  }
  impl_->keyHeld[scancode] = down;
  if (down) impl_->keyPressed[scancode] = true;
  impl_->modifiers = modifiers;
}

void FlatUi::Text(const char* utf8) {
  // Only a text field that has or is getting the focus takes characters.
  if (impl_->pendingFocus || impl_->lastTyping) impl_->pendingText += utf8;
}

void FlatUi::ReleaseKeys() {
  // Held keys are cleared, but presses not yet seen by BeginFrame still reach ImGui once.
  std::fill(std::begin(impl_->keyHeld), std::end(impl_->keyHeld), false);
  impl_->modifiers = 0;
}

bool FlatUi::CapturesMouseAt(int x, int y) const {
  const Impl& d = *impl_;
  if (!d.active) return false;
  d.MakeCurrent();
  // An open popup, such as a combo's list, takes every click, so ImGui can close it on a click
  // outside.
  if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return true;
  // These are the areas of the last finished frame, the one on screen.
  for (const Rect& r : d.lastRects) {
    if (r.Contains(static_cast<float>(x), static_cast<float>(y))) return true;
  }
  return false;
}

bool FlatUi::WantsMouse() const {
  // When the last paint had no frame, the UI claims nothing.
  if (!impl_->active) return false;
  impl_->MakeCurrent();
  return ImGui::GetIO().WantCaptureMouse;
}

bool FlatUi::WantsKeyboard() const {
  // A pending focus claims the keyboard at once, before the edit is active, so typed text is
  // gathered in pendingText.
  return impl_->pendingFocus != nullptr || (impl_->active && impl_->lastTyping);
}

bool FlatUi::EditHasFocus(const TFlatEdit& edit) const {
  return impl_->pendingFocus == &edit || (impl_->active && edit.focused);
}

void FlatUi::Focus(TFlatEdit& edit) {
  impl_->pendingFocus = &edit;
  impl_->pendingFrames = 0;
  edit.focused = true;
}

void FlatUi::BeginFrame(int surfaceW, int surfaceH) {
  Impl& d = *impl_;
  d.MakeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  // A surface of 0×0 is counted as 1×1, since ImGui needs a display size above zero.
  io.DisplaySize = ImVec2(static_cast<float>(std::max(surfaceW, 1)), static_cast<float>(std::max(surfaceH, 1)));
  const Uint32 now = SDL_GetTicks();
  // Two frames in the same millisecond get a frame time of 1 ms. The unsigned subtraction stays
  // correct when the tick counter wraps around.
  io.DeltaTime = std::max(static_cast<float>(now - d.lastTicks) / 1000.0f, 0.001f);
  d.lastTicks = now;
  io.MousePos = ImVec2(d.mouseX, d.mouseY);
  for (int b = 0; b < 3; ++b) {
    // A button counts as down if it is held now or was pressed since the last frame. A click
    // released between frames shows as down for this frame, and the release follows in the next.
    io.MouseDown[b] = d.mouseHeld[b] || d.mousePressed[b];
    d.mousePressed[b] = false;
  }
  io.MouseWheel = d.wheel;
  d.wheel = 0.0f;
  for (int k = 0; k < 512; ++k) {
    io.KeysDown[k] = d.keyHeld[k] || d.keyPressed[k];
    d.keyPressed[k] = false;
  }
  // An edit takes a frame or two to get the focus; what was typed meanwhile
  // goes to it once it has the focus (given up after a few frames).
  if (d.pendingFocus && ++d.pendingFrames > 5) {
    d.pendingFocus->focused = false;
    d.pendingFocus = nullptr;
  }
  if (!d.pendingFocus) {
    d.pendingFrames = 0;
    // Typed text is handed over only once no focus is pending, so it reaches the edit that has
    // just become active.
    if (!d.pendingText.empty()) io.AddInputCharactersUTF8(d.pendingText.c_str());
    d.pendingText.clear();
  }
  io.KeyCtrl = (d.modifiers & kCtrl) != 0;
  io.KeyShift = (d.modifiers & kShift) != 0;
  io.KeyAlt = (d.modifiers & kAlt) != 0;
  ImGui::NewFrame();
  d.inFrame = true;
  // The per-frame lists start empty. lastRects and lastTyping keep the previous frame's values
  // until EndFrame.
  d.depth = 0;
  d.panels.clear();
  d.rects.clear();
  d.callbacks.clear();
  d.drawnEdits.clear();
  d.typing = false;
}

void FlatUi::Panel(TFlatPanel& panel, const std::function<void()>& body) {
  Impl& d = *impl_;
  if (!d.inFrame || !panel.visible) return;
  // A top-level panel is only recorded here. EndFrame draws it in zOrder.
  if (d.depth == 0) {
    d.panels.push_back({&panel, body});
    return;
  }
  ImGui::PushID(&panel);
  ImGui::SetCursorPos(d.Pos(panel));
  // A nested panel becomes a bordered child window at its position in the parent.
  ImGui::BeginChild("##page", ImVec2(static_cast<float>(panel.width), static_cast<float>(panel.height)), true,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  const ImVec2 outer = d.origin;
  // Controls inside the child are placed relative to the child window.
  d.origin = ImVec2(0, 0);
  ++d.depth;
  if (body) body();
  --d.depth;
  d.origin = outer;
  ImGui::EndChild();
  ImGui::PopID();
}

void FlatUi::TabControl(TFlatTabControl& tabs, const std::function<void()>& body) {
  Impl& d = *impl_;
  if (!d.inFrame || !tabs.visible) return;
  d.Place(tabs, 200, ImGui::GetFrameHeight() + 3.0f, [&] {
    ImGui::PushID(&tabs);
    ImGui::SetCursorPos(d.Pos(tabs));
    const ImVec2 size(tabs.width > 0 ? static_cast<float>(tabs.width) : 0.0f,
                      tabs.height > 0 ? static_cast<float>(tabs.height) : ImGui::GetFrameHeight() + 3.0f);
    ImGui::BeginChild("##tabs", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // -1 on the first frame, so the game's tabIndex is applied as pending.
    int& shown = d.shownTab.try_emplace(&tabs, -1).first->second;
    // The game chose another page than the one shown: select it; the strip
    // follows from the next frame on.
    const bool pending = shown != tabs.tabIndex;
    int selectedNow = -1;
    if (ImGui::BeginTabBar("##bar", ImGuiTabBarFlags_NoTooltip)) {
      for (size_t i = 0; i < tabs.tabs.size(); ++i) {
        const int index = static_cast<int>(i);
        ImGuiTabItemFlags flags = ImGuiTabItemFlags_NoTooltip;
        // shown is updated only once the bar reports the game's page as selected, so SetSelected
        // is passed again on each frame until it is.
        if (pending && index == tabs.tabIndex) flags |= ImGuiTabItemFlags_SetSelected;
        const std::string label = Cp1252ToUtf8(tabs.tabs[i]) + "##" + std::to_string(i);
        if (ImGui::BeginTabItem(label.c_str(), nullptr, flags)) {
          selectedNow = index;
          ImGui::EndTabItem();
        }
      }
      ImGui::EndTabBar();
    }
    if (pending) {
      if (selectedNow == tabs.tabIndex) shown = selectedNow;
    } else if (selectedNow >= 0 && selectedNow != tabs.tabIndex) {
      tabs.tabIndex = selectedNow;
      shown = selectedNow;
      d.Queue(tabs.onTabChanged);
    }
    ImGui::EndChild();
    // The pages lie beside the strip in the same window, placed relative to
    // the tab control.
    const ImVec2 outer = d.origin;
    const bool wasFree = d.freeStanding;
    d.origin = d.Pos(tabs);
    d.freeStanding = false;
    // With depth above zero, the pages draw into this window instead of windows of their own. When
    // the strip has its own window, origin is (0,0), and each page sits at its own left and top
    // there.
    ++d.depth;
    if (body) body();
    --d.depth;
    d.freeStanding = wasFree;
    d.origin = outer;
    ImGui::PopID();
  });
}

void FlatUi::Edit(TFlatEdit& edit) {
  Impl& d = *impl_;
  if (!d.inFrame || !edit.visible) return;
  d.Place(edit, 121, ImGui::GetFrameHeight(), [&] { d.DrawEdit(edit, false); });
}

void FlatUi::ChatEdit(TFlatEdit& edit) {
  Impl& d = *impl_;
  if (!d.inFrame || !edit.visible) return;
  d.Place(edit, 181, 19, [&] { d.DrawEdit(edit, true); });
}

void FlatUi::Button(TFlatButton& button) {
  Impl& d = *impl_;
  if (!d.inFrame || !button.visible) return;
  d.Place(button, 109, 19, [&] {
    ImGui::PushID(&button);
    ImGui::SetCursorPos(d.Pos(button));
    const std::string label = Cp1252ToUtf8(button.caption) + "##button";
    // The padding is smaller than the style's 4, so a caption fits a 19 px button.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
    // A width or height of 0 lets ImGui size that side to the caption.
    if (ImGui::Button(label.c_str(), ImVec2(static_cast<float>(button.width), static_cast<float>(button.height)))) {
      d.Queue(button.onClick);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
  });
}

void FlatUi::SpinEdit(TFlatSpinEditInteger& spin) {
  Impl& d = *impl_;
  if (!d.inFrame || !spin.visible) return;
  const float side = ImGui::GetFrameHeight();
  d.Place(spin, 80, side, [&] {
    ImGui::PushID(&spin);
    ImGui::SetCursorPos(d.Pos(spin));
    const float width = spin.width > 0 ? static_cast<float>(spin.width) : 80.0f;
    Impl::SpinState& state = d.spins[&spin];
    // Except while it is being edited, the field shows spin.value every frame.
    if (!state.editing) state.text = std::to_string(spin.value);
    // Room is left for two square buttons, but the field is never narrower than one button. With
    // width 80 and 19 px frames, the field is 42 px wide.
    ImGui::SetNextItemWidth(std::max(width - 2 * side, side));
    // 11 characters hold any int32 with its sign.
    EditLimit limit{11, true};
    if (ImGui::InputText("##value", &state.text,
                         ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit,
                         EditCallback, &limit)) {
      // Typed values take effect at once, held within the limits; the field
      // shows the held value when it loses the focus.
      int32_t typed = 0;
      // Text that does not parse leaves the value unchanged.
      if (TryStrToInt(state.text, typed)) spin.SetValue(typed);
    }
    state.editing = ImGui::IsItemActive();
    if (state.editing) d.typing = true;
    // Holding "-" or "+" repeats the step.
    ImGui::PushButtonRepeat(true);
    ImGui::SameLine(0, 0);
    if (ImGui::Button("-", ImVec2(side, side))) spin.SetValue(spin.value - 1);
    ImGui::SameLine(0, 0);
    if (ImGui::Button("+", ImVec2(side, side))) spin.SetValue(spin.value + 1);
    ImGui::PopButtonRepeat();
    ImGui::PopID();
  });
}

void FlatUi::ComboBox(TFlatComboBox& combo) {
  Impl& d = *impl_;
  if (!d.inFrame || !combo.visible) return;
  d.Place(combo, 145, ImGui::GetFrameHeight(), [&] {
    ImGui::PushID(&combo);
    ImGui::SetCursorPos(d.Pos(combo));
    ImGui::SetNextItemWidth(combo.width > 0 ? static_cast<float>(combo.width) : 145.0f);
    const std::string preview = Cp1252ToUtf8(combo.Selected());
    if (ImGui::BeginCombo("##combo", preview.c_str())) {
      // Inside BeginCombo the current window is the drop-down list, so its area is added for mouse
      // capture.
      const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      d.rects.push_back({pos.x, pos.y, size.x, size.y});
      for (size_t i = 0; i < combo.items.size(); ++i) {
        const int index = static_cast<int>(i);
        ImGui::PushID(index);
        const bool selected = index == combo.itemIndex;
        if (ImGui::Selectable(Cp1252ToUtf8(combo.items[i]).c_str(), selected)) {
          combo.itemIndex = index;
          // onClick is queued for any pick, including the item already selected.
          d.Queue(combo.onClick);
        }
        // When the list opens, focus goes to the current item.
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::PopID();
  });
}

void FlatUi::ListBox(TFlatListBox& list) {
  Impl& d = *impl_;
  if (!d.inFrame || !list.visible) return;
  d.Place(list, 120, 80, [&] {
    ImGui::PushID(&list);
    ImGui::SetCursorPos(d.Pos(list));
    const ImVec2 size(list.width > 0 ? static_cast<float>(list.width) : 120.0f,
                      list.height > 0 ? static_cast<float>(list.height) : 80.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2, 2));
    if (ImGui::BeginListBox("##list", size)) {
      for (size_t i = 0; i < list.items.size(); ++i) {
        const int index = static_cast<int>(i);
        ImGui::PushID(index);
        // Clicking the selected row again also queues onClick.
        if (ImGui::Selectable(Cp1252ToUtf8(list.items[i]).c_str(), index == list.itemIndex)) {
          list.itemIndex = index;
          d.Queue(list.onClick);
        }
        ImGui::PopID();
      }
      ImGui::EndListBox();
    }
    ImGui::PopStyleVar(2);
    ImGui::PopID();
  });
}

void FlatUi::CheckBox(TFlatCheckBox& check) {
  Impl& d = *impl_;
  if (!d.inFrame || !check.visible) return;
  d.Place(check, 200, 17, [&] {
    ImGui::PushID(&check);
    ImGui::SetCursorPos(d.Pos(check));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 2));
    const std::string label = Cp1252ToUtf8(check.caption) + "##check";
    bool checked = check.checked;
    // No handler is queued here; only checked changes.
    if (ImGui::Checkbox(label.c_str(), &checked)) check.checked = checked;
    ImGui::PopStyleVar();
    ImGui::PopID();
  });
}

void FlatUi::Label(TFlatLabel& label) {
  Impl& d = *impl_;
  if (!d.inFrame || !label.visible) return;
  d.Place(label, 100, ImGui::GetTextLineHeight(), [&] {
    ImGui::SetCursorPos(d.Pos(label));
    ImGui::TextUnformatted(Cp1252ToUtf8(label.caption).c_str());
  });
}

void FlatUi::EndFrame() {
  Impl& d = *impl_;
  if (!d.inFrame) return;
  d.MakeCurrent();
  // stable_sort keeps the queue order among panels with equal zOrder. Each panel is brought to the
  // front as it is drawn, so the highest zOrder ends up on top.
  std::stable_sort(d.panels.begin(), d.panels.end(),
                   [](const Impl::Deferred& a, const Impl::Deferred& b) { return a.panel->zOrder < b.panel->zOrder; });
  for (Impl::Deferred& p : d.panels) d.DrawTopPanel(*p.panel, p.body);
  d.panels.clear();
  // An open drop-down list lies over every panel.
  for (ImGuiPopupData& popup : ImGui::GetCurrentContext()->OpenPopupStack) {
    if (popup.Window) ImGui::BringWindowToDisplayFront(popup.Window);
  }
  // An edit that was not drawn this frame has lost the focus.
  if (d.focusedEdit &&
      std::find(d.drawnEdits.begin(), d.drawnEdits.end(), d.focusedEdit) == d.drawnEdits.end()) {
    d.focusedEdit->focused = false;
    d.focusedEdit = nullptr;
  }
  // Render completes the draw data that the overlay hook paints at the next flip.
  ImGui::Render();
  d.inFrame = false;
  d.frameReady = true;
  d.active = true;
  // The typing flag and the areas of this frame are used by the input queries until the next
  // EndFrame.
  d.lastTyping = d.typing;
  d.lastRects.swap(d.rects);
  d.rects.clear();
  // The game's handlers run once the frame is complete.
  std::vector<std::function<void()>> callbacks;
  // The queue is emptied before any handler runs, so a handler that calls back into this UI finds
  // no callbacks left.
  callbacks.swap(d.callbacks);
  for (auto& callback : callbacks) callback();
}

}  // namespace kv
