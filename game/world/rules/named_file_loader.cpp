// The loader of a named world data file: one step per call, it takes a buffer from state slot
// code 1, reads the file named by the record's packed name into it and has it relocated; the
// release cancels the read and hands the buffer back.
#include <algorithm>

#include "game/world/data/bounded_text.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kSlotCode = 1;
constexpr uint32_t kSlotBase = 0x82D12EE0;
constexpr uint32_t kNameList = 0x82879690;
constexpr uint32_t kFileReader = 0x82847090;
constexpr uint32_t kFileSuffix = 0x82010C60;
constexpr uint32_t kNameSize = 40;

constexpr uint32_t kRequest = 16, kState = 20, kSlots = 24, kDone = 28, kCount = 29, kIndex = 30;
// The record has room for one buffer slot: the status bytes follow it.
constexpr int32_t kSlotRoom = 1;

constexpr uint32_t kReadState = 3, kWaitState = 4, kDoneState = 28, kLastState = 56;

int32_t Count(const uint8_t* base, uint32_t r) {
  return std::min<int32_t>(static_cast<int8_t>(LoadU8(base, r + kCount)), kSlotRoom);
}
uint32_t SlotNumber(const uint8_t* base, uint32_t r, int32_t i) {
  return LoadU32(base, kSlotBase) -
         static_cast<uint32_t>(static_cast<int8_t>(LoadU8(base, r + kCount))) +
         static_cast<uint32_t>(i);
}

}  // namespace

// r3 = named load record; r3 := 0 while work is pending, 1 when done or idle.
PPC_FUNC_IMPL(__imp__sub_820C88C0) {
  const uint32_t r = ctx.r3.u32;
  for (;;) {
    const uint32_t state = LoadU32(base, r + kState);
    switch (state) {
      case 1:
      case kLastState:
        ppc::Call(ctx, base, sub_820B02F8, r);
        StoreU32(base, r + kState, 2);
        break;
      case 2:
        for (int32_t i = 0; i < Count(base, r); ++i) {
          const uint32_t slot = r + kSlots + 4 * static_cast<uint32_t>(i);
          if (LoadU32(base, slot) == 0)
            StoreU32(
                base, slot,
                ppc::Call(ctx, base, sub_8210CF48, kStateSlots, kSlotCode, SlotNumber(base, r, i))
                    .u32());
          if (LoadU32(base, slot) == 0) {
            ctx.r3.u64 = 0;
            return;
          }
        }
        StoreU8(base, r + kIndex, 0);
        StoreU8(base, r + kDone, 0);
        StoreU32(base, r + kRequest, 0);
        StoreU32(base, r + kState, kReadState);
        break;
      case kReadState: {
        const int32_t index = static_cast<int8_t>(LoadU8(base, r + kIndex));
        if (!(index < Count(base, r))) {
          StoreU32(base, r + kState, kDoneState);
          ctx.r3.u64 = 1;
          return;
        }
        ppc::GuestStackFrame frame(ctx, base, kNameSize);
        const uint32_t name = frame.local();
        const int32_t position =
            ppc::Call(ctx, base, sub_822D2858, kNameList, LoadU64(base, r + 8 * index)).s32();
        StoreU8(base, name, 0);
        ppc::Call(ctx, base, sub_822D2700, kNameList, position, name, kNameSize);
        StoreU8(base, name + kNameSize - 1, 0);
        world_data::AppendBounded(base, name, kNameSize, kFileSuffix);
        StoreU8(base, r + kDone, 0);
        const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, kSlotCode).u32();
        StoreU32(base, r + kRequest,
                 ppc::Call(ctx, base, sub_8210E1F0, kFileReader, name, r + kDone,
                           LoadU32(base, r + kSlots + 4 * static_cast<uint32_t>(index)), size, 1u)
                     .u32());
        StoreU32(base, r + kState, kWaitState);
        ctx.r3.u64 = 0;
        return;
      }
      case kWaitState: {
        if (LoadU8(base, r + kDone) == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        const int32_t index = static_cast<int8_t>(LoadU8(base, r + kIndex));
        if (LoadU32(base, r + kRequest) != 0 && index >= 0 && index < kSlotRoom)
          ppc::Call(ctx, base, sub_82173AF8,
                    LoadU32(base, r + kSlots + 4 * static_cast<uint32_t>(index)));
        StoreU32(base, r + kRequest, 0);
        StoreU8(base, r + kIndex, static_cast<uint8_t>(index + 1));
        const bool all = index + 1 == static_cast<int8_t>(LoadU8(base, r + kCount));
        StoreU32(base, r + kState, all ? kDoneState : kReadState);
        ctx.r3.u64 = all ? 1 : 0;
        return;
      }
      default:
        ctx.r3.u64 = 1;
        return;
    }
  }
}

// r3 = named load record: the read cancelled, the buffers handed back, state 56.
PPC_FUNC_IMPL(__imp__sub_820C8C18) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t request = LoadU32(base, r + kRequest);
  if (request != 0) ppc::Call(ctx, base, sub_821019E8, kFileReader, request);
  for (int32_t i = 0; i < Count(base, r); ++i) {
    const uint32_t slot = r + kSlots + 4 * static_cast<uint32_t>(i);
    const uint32_t buffer = LoadU32(base, slot);
    if (buffer != 0) {
      ppc::Call(ctx, base, sub_8210D230, kStateSlots, kSlotCode, SlotNumber(base, r, i), buffer);
      StoreU32(base, slot, 0);
    }
    StoreU64(base, r + 8 * static_cast<uint32_t>(i), 0);
  }
  StoreU8(base, r + kCount, 0);
  StoreU32(base, r + kState, kLastState);
}
