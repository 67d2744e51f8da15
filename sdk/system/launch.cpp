// The system library's XLaunchNewImage: r3 image path (8-bit text), r4 flags. The title cannot
// be started again here; the runtime's launch handler ends it (and by default does not return).
#include "rex/kernel/launch.h"

#include <string>

#include "rex/ppc/call.h"
#include "sdk/crt/guest_text.h"
#include "sdk/system/guest_path.h"
#include "skarvel_pch.h"

PPC_FUNC_IMPL(__imp__sub_825AE3F8) {
  constexpr sdk::crt::Routine kRoutine{"XLaunchNewImage", 0x825AE3F8};
  const uint32_t path = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  const std::string image =
      path ? sdk::crt::ReadTextWithin(base, path, sdk::system::kMaxPath, kRoutine) : std::string();
  rex::kernel::LaunchImage(image, flags);
}
