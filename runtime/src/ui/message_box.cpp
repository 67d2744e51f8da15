#include "rex/ui/message_box.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <string>
#include <utility>

#include "rex/logging.h"

namespace rex {
namespace ui {

namespace {

MessageBoxSeam& Seam() {
  static MessageBoxSeam seam;
  return seam;
}

bool IsHeadlessDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The window an event is meant for, or 0 for events of no window.
uint32_t EventWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEWHEEL:
      return e.wheel.windowID;
    default:
      return 0;
  }
}

void RenderDrawData(SDL_Renderer* renderer) {
  ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      SDL_Rect clip{int(cmd.ClipRect.x), int(cmd.ClipRect.y), int(cmd.ClipRect.z - cmd.ClipRect.x),
                    int(cmd.ClipRect.w - cmd.ClipRect.y)};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(renderer, &clip);
      const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
      SDL_RenderGeometryRaw(
          renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x, int(sizeof(ImDrawVert)),
          reinterpret_cast<const SDL_Color*>(&v->col), int(sizeof(ImDrawVert)), &v->uv.x,
          int(sizeof(ImDrawVert)), list->VtxBuffer.Size - int(cmd.VtxOffset),
          list->IdxBuffer.Data + cmd.IdxOffset, int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
    }
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

// A dialog of our own: an SDL window with the text and an OK button, drawn with ImGui's built-in
// font, for displays on which SDL's message box cannot open. Closed by OK, Enter, Escape, Space
// or the window's close button.
bool ShowOwnDialog(const std::string& title, const std::string& text, std::string* reason) {
  const bool own_video = !SDL_WasInit(SDL_INIT_VIDEO);
  if (own_video && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *reason = SDL_GetError();
    return false;
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImFont* font = io.Fonts->AddFontDefault();
  unsigned char* pixels = nullptr;
  int atlas_width = 0, atlas_height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);

  constexpr float kPad = 16, kWidth = 480, kButtonWidth = 88, kButtonHeight = 24;
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, kWidth - 2 * kPad, text.c_str());
  const int height = int(std::min(size.y, 600.0f) + 3 * kPad + kButtonHeight);

  bool shown = false;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, int(kWidth), height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* font_texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                   atlas_width, atlas_height)
               : nullptr;
  if (!font_texture) {
    *reason = SDL_GetError();
  } else {
    SDL_UpdateTexture(font_texture, nullptr, pixels, 4 * atlas_width);
    SDL_SetTextureBlendMode(font_texture, SDL_BLENDMODE_BLEND);
    io.Fonts->SetTexID(static_cast<ImTextureID>(font_texture));
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    SDL_RaiseWindow(window);
    const uint32_t id = SDL_GetWindowID(window);
    bool done = false, quit = false;
    while (!done) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 100)) {
        do {
          if (e.type == SDL_QUIT) quit = done = true;
          if (EventWindow(e) != id) continue;
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
          if (e.type == SDL_KEYDOWN) {
            const SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE ||
                key == SDLK_SPACE) {
              done = true;
            }
          }
          ImGui_ImplSDL2_ProcessEvent(&e);
        } while (SDL_PollEvent(&e));
      }
      ImGui_ImplSDL2_NewFrame();
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kPad, kPad));
      ImGui::Begin("##message", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings);
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(text.c_str());
      ImGui::PopTextWrapPos();
      ImGui::SetCursorPos(
          ImVec2(io.DisplaySize.x - kPad - kButtonWidth, io.DisplaySize.y - kPad - kButtonHeight));
      if (ImGui::Button("OK", ImVec2(kButtonWidth, kButtonHeight))) done = true;
      ImGui::End();
      ImGui::PopStyleVar();
      ImGui::Render();
      SDL_SetRenderDrawColor(renderer, 30, 30, 30, 255);
      SDL_RenderClear(renderer);
      RenderDrawData(renderer);
      SDL_RenderPresent(renderer);
    }
    ImGui_ImplSDL2_Shutdown();
    // A quit request (a signal) is for the program's own loop as well.
    if (quit) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
    shown = true;
  }
  if (font_texture) SDL_DestroyTexture(font_texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  if (own_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

bool ShowDialog(SimpleMessageBoxType type, const std::string& title, const std::string& text,
                std::string* reason) {
  const Uint32 flags = type == SimpleMessageBoxType::kError     ? SDL_MESSAGEBOX_ERROR
                       : type == SimpleMessageBoxType::kWarning ? SDL_MESSAGEBOX_WARNING
                                                                : SDL_MESSAGEBOX_INFORMATION;
  if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) == 0) return true;
  const std::string sdl_reason = SDL_GetError();
  std::string own_reason;
  if (ShowOwnDialog(title, text, &own_reason)) return true;
  *reason = sdl_reason + "; " + own_reason;
  return false;
}

}  // namespace

const char* MessageBoxTitle(SimpleMessageBoxType type) {
  return type == SimpleMessageBoxType::kError     ? "Error"
         : type == SimpleMessageBoxType::kWarning ? "Warning"
                                                  : "Information";
}

bool MessageBoxHasDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && !IsHeadlessDriver(driver);
  }
  if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && IsHeadlessDriver(driver)) {
    return false;
  }
#if defined(__unix__) && !defined(__APPLE__)
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

ScopedMessageBoxSeam::ScopedMessageBoxSeam(MessageBoxSeam seam) : previous_(Seam()) {
  Seam() = std::move(seam);
}

ScopedMessageBoxSeam::~ScopedMessageBoxSeam() { Seam() = std::move(previous_); }

}  // namespace ui

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  const std::string message(text);
  const ui::MessageBoxSeam& seam = ui::Seam();
  const bool display = seam.has_display ? seam.has_display() : ui::MessageBoxHasDisplay();
  if (!display) {
    GetLogger("core")->info("message box (no display): {}", message);
    return;
  }
  std::string reason;
  const std::string title = ui::MessageBoxTitle(type);
  const bool shown = seam.show ? seam.show(type, title, message, &reason)
                               : ui::ShowDialog(type, title, message, &reason);
  if (!shown) {
    GetLogger("core")->warn("message box could not be shown ({}): {}", reason, message);
  }
}

}  // namespace rex
