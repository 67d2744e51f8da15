// The video mode the system reports: the runtime presents a 1280x720 widescreen progressive
// image at 60 Hz whatever the window, so that is the mode.
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {

// The leading fields of the system's video-mode record; the rest of the record is reserved and
// left as the caller had it.
struct VideoModeFields {
  be<uint32_t> display_width;
  be<uint32_t> display_height;
  be<uint32_t> interlaced;
  be<uint32_t> widescreen;
  be<uint32_t> high_definition;
  be<float> refresh_rate;
  be<uint32_t> video_standard;  // 1 NTSC-M, 2 NTSC-J, 3 PAL-I
};
static_assert(sizeof(VideoModeFields) == 28);

constexpr uint32_t kStandardNtscM = 1;

}  // namespace

// XGetVideoMode: r3 = address of the video-mode record to fill.
PPC_FUNC_IMPL(__imp__sub_825C6B6C) {
  VideoModeFields& mode = *rex::GuestRef<VideoModeFields>(ctx.r3.u32).get(base);
  mode.display_width = 1280;
  mode.display_height = 720;
  mode.interlaced = 0;
  mode.widescreen = 1;
  mode.high_definition = 1;
  mode.refresh_rate = 60.0f;
  mode.video_standard = kStandardNtscM;
}
