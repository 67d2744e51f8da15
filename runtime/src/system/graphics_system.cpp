#include "rex/system/graphics_system.h"

#include <atomic>

#include "rex/logging.h"
#include "rex/ui/presenter.h"
#include "rex/ui/window.h"

namespace rex::system {

namespace {

class BlankProvider final : public ui::GraphicsProvider {
 public:
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override {
    return std::make_unique<ui::ImmediateDrawer>();
  }
};

class BlankGraphicsSystem final : public IGraphicsSystem {
 public:
  explicit BlankGraphicsSystem(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  uint32_t SetupPresentation(ui::WindowedAppContext* app_context) override {
    return app_context ? 0 : 0xC000000D;  // invalid parameter
  }
  void AttachWindow(ui::Window* window) override {
    presenter_.reset();
    if (window && window->sdl_window()) presenter_ = ui::Presenter::Create(window->sdl_window());
  }
  ui::Presenter* presenter() const override { return presenter_.get(); }
  ui::GraphicsProvider* provider() const override { return presenter_ ? &provider_ : nullptr; }
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool) override {
    GetLogger("gpu")->debug("{}: no shader storage to prepare in {} for {:08X}", name_,
                            cache_root.string(), title_id);
  }
  // Nothing is drawn yet: the window keeps painting its blank frame and the overlays.
  void PresentGuestFrame(uint32_t width, uint32_t height) override {
    if (presented_.fetch_add(1) == 0)
      GetLogger("gpu")->info("{}: first guest frame presented ({}x{})", name_, width, height);
  }

 private:
  std::string name_;
  std::unique_ptr<ui::Presenter> presenter_;
  mutable BlankProvider provider_;
  std::atomic<uint64_t> presented_{0};
};

}  // namespace

std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend) {
  if (name == "xenos" || name == "plume") {
    GetLogger("gpu")->info("GPU plugin '{}' loaded (backend {})", name, backend);
    return std::make_unique<BlankGraphicsSystem>(std::string(name));
  }
  GetLogger("gpu")->error("GPU plugin '{}' is not available (known: xenos, plume)", name);
  return nullptr;
}

}  // namespace rex::system
