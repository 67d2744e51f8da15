// The graphics system a GPU plugin provides. This one accepts what it is handed and presents a
// blank frame with the overlays on top; it emulates nothing yet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace rex::ui {
class GraphicsProvider;
class Presenter;
class Window;
class WindowedAppContext;
}  // namespace rex::ui

namespace rex::system {

class IGraphicsSystem {
 public:
  virtual ~IGraphicsSystem() = default;
  virtual const std::string& name() const = 0;
  // Status: 0 on success, 0x40000000 or more on failure.
  virtual uint32_t SetupPresentation(ui::WindowedAppContext* app_context) = 0;
  virtual void AttachWindow(ui::Window* window) = 0;
  // After a window is attached: what paints it, and what makes immediate drawers (null when
  // the window has no renderer).
  virtual ui::Presenter* presenter() const = 0;
  virtual ui::GraphicsProvider* provider() const = 0;
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) = 0;
  // The title's frame is complete: presents what was drawn for it at that size.
  virtual void PresentGuestFrame(uint32_t width, uint32_t height) = 0;
};

// The graphics system of the named plugin ("xenos", "plume"); `backend` "any" accepts any of
// its backends. Null when the name is unknown (logged).
std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend);

}  // namespace rex::system
