// The script tour mode (mode 3): plays the not yet toured race camera script whose last key
// point lies nearest the best-scored target group, holds a while after it ends and hands over
// to mode 1; every frame it also sets the playback rate by how busy the target record is.
#include "game/camera/camera_script.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
template <typename T>
using TourField = rex::Field<CameraMode, T>;
constexpr TourField<uint32_t> kTourPoint{40};
constexpr TourField<uint32_t> kTourScript{44};
constexpr TourField<float> kHoldStart{48};
enum TourState : uint32_t { kTourPlay = 0, kTourChoosePoint = 1, kTourHold = 2 };

constexpr uint32_t kGameTime = 0x82846660;
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kHoldTime = 0x82044958;
constexpr uint32_t kRateBlendTime = 0x8200F9B8;
constexpr uint32_t kFarDistance = 0x8200F9F4;
constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;
constexpr uint32_t kTourKey = 1;
constexpr uint32_t kModeLeaveSlot = 1;
// The race camera table's list of toured scripts and their number.
constexpr uint32_t kTouredList = 12;
constexpr uint32_t kTouredCount = 140;
constexpr uint32_t kTouredCapacity = 32;
constexpr uint32_t kTableCount = 8;
constexpr uint32_t kTableEntries = 28;
constexpr uint32_t kTableEntrySize = 32;
constexpr uint32_t kTableEntryData = 24;

void SetTourState(uint8_t* base, GuestRef<CameraMode> mode, uint32_t state) {
  kModeState.Store(base, mode, state);
  kModeStateEntered.Store(base, mode, 1);
  kModeStateArg.Store(base, mode, 0);
}
float SquaredDistance(const Vec3f& a, const Vec3f& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
}  // namespace

// Picks and starts the tour script nearest a point. r3 = race camera table, r4 = viewport index,
// r5 = the point.
PPC_FUNC_IMPL(__imp__sub_8231CD78) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t view_index = ctx.r4.u32;
  const Vec3f point = LoadVec3(base, ctx.r5.u32);
  const uint32_t entries_record = LoadU32(base, table);
  ppc::Call(ctx, base, sub_8212BB98, entries_record);
  // The toured list holds 32 scripts; a count outside that is taken as far as the list goes.
  const int32_t stored_toured = static_cast<int32_t>(LoadU32(base, table + kTouredCount));
  const uint32_t toured = stored_toured < 0 ? 0
                          : static_cast<uint32_t>(stored_toured) > kTouredCapacity
                              ? kTouredCapacity
                              : static_cast<uint32_t>(stored_toured);

  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t position = frame.local();
  float best = LoadF32(base, kFarDistance);
  uint32_t best_script = 0;
  const int32_t count = static_cast<int32_t>(LoadU32(base, entries_record + kTableCount));
  for (int32_t e = 0; e < count; ++e) {
    const uint32_t entry =
        entries_record + kTableEntries + kTableEntrySize * static_cast<uint32_t>(e);
    if (LoadU32(base, entry) != kTourKey) continue;
    const GuestRef<CameraScript> script(LoadU32(base, entry + kTableEntryData));
    const uint32_t first = kScriptEntries.Load(base, script);
    ppc::Call(ctx, base, sub_822D4948, position, first);
    if (ppc::Call(ctx, base, sub_820C0170, kFirstWorldQuery + kWorldQuerySize * view_index,
                  position)
            .s32() == -1) {
      continue;
    }
    bool seen = false;
    for (uint32_t k = 0; k < toured && !seen; ++k) {
      seen = LoadU32(base, table + kTouredList + 4 * k) == script.address();
    }
    if (seen) continue;
    const uint32_t last = first + kScriptEntrySize * (kScriptEntryCount.Load(base, script) - 2);
    ppc::Call(ctx, base, sub_822D4948, position, last);
    const float distance = SquaredDistance(LoadVec3(base, position), point);
    if (distance < best) {
      best = distance;
      best_script = script.address();
    }
  }
  if (best_script == 0) return;
  // A full list keeps its 32 scripts; the new one still plays.
  if (toured < kTouredCapacity) {
    StoreU32(base, table + kTouredList + 4 * toured, best_script);
    StoreU32(base, table + kTouredCount, toured + 1);
  }
  ppc::Call(ctx, base, sub_82316EA0, ViewStateMachineOf(view_index) + kScriptPlayer, best_script,
            0u);
}

// Per-frame method of the tour mode. r3 = the mode.
PPC_FUNC_IMPL(__imp__sub_82320748) {
  const GuestRef<CameraMode> mode(ctx.r3.u32);
  const GuestRef<CameraModeController> controller = kModeOwner.Load(base, mode);
  const uint32_t view_index = kModeControllerViewIndex.Load(base, controller);
  const MachineRef record = ViewStateMachineOf(view_index);
  const PerViewRef per_view(
      kModulePerViewRecord.Load(base, GuestRef<ViewModule>(controller.address())));
  const GuestRef<CameraScriptPlayer> player(record + kScriptPlayer);
  const GuestRef<CameraScriptState> state(record + kScriptState);
  const float game_time = LoadF32(base, kGameTime);

  if (LoadU8(base, kStateImageLocked) == 0) {
    ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, 1u);
  }
  const uint32_t tour_state = kModeState.Load(base, mode);
  if (tour_state <= kTourHold) {
    const bool entered = kModeStateEntered.Load(base, mode) != 0;
    kModeStateEntered.Store(base, mode, 0);
    switch (tour_state) {
      case kTourChoosePoint:
        if (!entered) {
          kTourPoint.Store(base, mode, ppc::Call(ctx, base, sub_822EB738, per_view).u32());
          SetTourState(base, mode, kTourPlay);
        }
        break;
      case kTourPlay:
        if (entered) {
          const uint32_t point = kTourPoint.Load(base, mode);
          // Without a point there is nothing to measure from: no script is picked.
          if (point != 0) {
            ppc::GuestStackFrame frame(ctx, base, 16);
            const uint32_t copy = frame.local();
            for (uint32_t i = 0; i < 12; i += 4) StoreU32(base, copy + i, LoadU32(base, point + i));
            ppc::Call(ctx, base, sub_8231CD78, kRaceCameraTable, view_index, copy);
          }
          kTourScript.Store(base, mode, kLoadedScript.Load(base, player).address());
        } else if (kEntryIndex.Load(base, state) >= kStateEntryCount.Load(base, state) - 2) {
          SetTourState(base, mode, kTourHold);
        }
        break;
      case kTourHold:
        if (entered) {
          kHoldStart.Store(base, mode, game_time);
        } else if (game_time - kHoldStart.Load(base, mode) > LoadF32(base, kHoldTime) &&
                   kLoadedScript.Load(base, player).address() != kTourScript.Load(base, mode)) {
          StoreU8(base, kCueTwoFlag, 1);
          ppc::CallVirtualSlot(ctx, base, mode.address(), kModeLeaveSlot);
          const GuestRef<CameraMode> mode1(controller + kModeOffsets[1]);
          kCurrentMode.Store(base, controller, mode1);
          ppc::CallVirtualSlot(ctx, base, mode1.address(), kModeActivateSlot, 0u);
        }
        break;
      default:
        break;
    }
  }

  // Playback rate: two levels by how many slot refreshes outnumber the disabled slots.
  const int32_t q = (kRefreshCount.Load(base, per_view) -
                     static_cast<int32_t>(kDisabledSlotCount.Load(base, per_view))) /
                    4;
  const uint32_t level = q >= 2 ? 2 : 1;
  const float wanted = static_cast<float>(level);
  const float current = ppc::Call(ctx, base, sub_822EC2B8, player, level).f32();
  const float one = LoadF32(base, image::kOneFloat);
  if (wanted == one / current) return;
  kPlayerRateBlendStart.Store(base, player, current);
  kPlayerRateBlendTime.Store(base, player, LoadF32(base, kGameTime));
  kPlaybackRate.Store(base, player, one / wanted);
  kPlayerRateBlendDuration.Store(base, player, LoadF32(base, kRateBlendTime));
}
