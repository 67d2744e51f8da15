// Presentation on SDL's dummy video driver: the renderer that paints the display window is
// destroyed before the window, whichever order the program lets go of the runtime and window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "rex/system/graphics_system.h"
#include "rex/system/runtime.h"
#include "rex/ui/presenter.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"

namespace {

class TestAppContext final : public rex::ui::WindowedAppContext {
 public:
  int RunMainMessageLoop() override { return 0; }

 protected:
  void NotifyUILoop() override {}
};

const rex::PPCFuncMapping kNoFunctions[] = {{0, nullptr}};
const rex::PPCImageInfo kImage{0x82000000, 0x1000, 0x82000000, 0x10000, kNoFunctions,
                               0,          {},     nullptr,    {}};

enum class Order { kDisplayWindowTakenAwayFirst, kRuntimeFirst };

struct OrderCase {
  const char* name;
  Order order;
};
std::ostream& operator<<(std::ostream& out, const OrderCase& c) { return out << c.name; }

class Presentation : public ::testing::TestWithParam<OrderCase> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }

  // A window with a runtime whose graphics system paints it, let go of in `order`. False when
  // this machine can make no renderer.
  bool PaintAndLetGo(Order order) {
    TestAppContext context;
    auto window = rex::ui::Window::Create(context, "presentation test");
    if (!window) return false;
    auto runtime =
        std::make_unique<rex::Runtime>(std::filesystem::temp_directory_path(), "", "", "", "");
    rex::RuntimeConfig config;
    config.graphics = rex::system::LoadGpuPlugin("xenos", "any");
    config.graphics->AttachWindow(window.get());
    rex::ui::Presenter* presenter = config.graphics->presenter();
    if (!presenter) return false;
    EXPECT_EQ(runtime->Setup(kImage, std::move(config)), rex::X_STATUS_SUCCESS);
    runtime->set_display_window(window.get());
    window->SetPresenter(presenter);
    presenter->Paint();

    window->SetPresenter(nullptr);
    if (order == Order::kDisplayWindowTakenAwayFirst) {
      runtime->set_display_window(nullptr);
      window.reset();
      runtime.reset();
    } else {
      runtime.reset();
      window.reset();
    }
    return true;
  }
};

TEST_P(Presentation, LeavesNothingOfTheRendererBehind) {
  // The first window and renderer set up what the driver keeps for the rest of the run.
  if (!PaintAndLetGo(Order::kRuntimeFirst)) GTEST_SKIP() << "no renderer on this machine";
  const int before = SDL_GetNumAllocations();
  ASSERT_TRUE(PaintAndLetGo(GetParam().order));
  EXPECT_EQ(SDL_GetNumAllocations(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Presentation,
    ::testing::Values(OrderCase{"DisplayWindowTakenAwayFirst", Order::kDisplayWindowTakenAwayFirst},
                      OrderCase{"RuntimeFirst", Order::kRuntimeFirst}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
