// Guest functions that test images name as their entry point.
#include <chrono>
#include <thread>

#include "rex/logging.h"
#include "skarvel_pch.h"

// A title that runs briefly and returns 0.
PPC_FUNC_IMPL(__imp__sub_82100000) {
  rex::GetLogger("core")->info("test title: main ran on a guest stack at 0x{:08X}", ctx.r1.u32);
  ctx.r3.u64 = 0;
}

// A title that never ends by itself.
PPC_FUNC_IMPL(__imp__sub_82100010) {
  rex::GetLogger("core")->info("test title: running until closed");
  for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
