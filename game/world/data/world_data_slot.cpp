// The world data slot's step: on a start it registers the slot's two tuning variables, then it
// gets the code-6 memory block, queues the read of the world data file, waits for it, relocates
// the image once and keeps resetting the file's listed state entries while the data is in use.
#include "game/image_constants.h"
#include "game/world/data/bounded_text.h"
#include "game/world/data/world_data.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_data;

namespace {

constexpr uint64_t kDefaultFileName = 0xC4BDB8C090DD4000ull;  // packed name used when none is set
constexpr uint32_t kWorldName = 0x82CDFFD8;                   // u64 packed name of the world
constexpr uint32_t kTuningGroupText = 0x82AB6EE8;
constexpr uint32_t kTuningGroupTextSize = 136;     // up to the next global at 0x82AB6F70
constexpr uint32_t kTuningGroupHead = 0x826959D8;  // word: address of the first piece
constexpr uint32_t kTuningGroupTail = 0x82010C10;
constexpr uint32_t kFileNameSuffix = 0x82045248;
constexpr uint32_t kTuningName1 = 0x82045260;
constexpr uint32_t kTuningName2 = 0x82045254;
constexpr uint32_t kTuningCommon = 0x8204526C;
constexpr uint32_t kTuningStart1 = 0x82044E74;
constexpr uint32_t kRegistryHolder = 0x82D14EC0;  // word + 4 is the named-variable registry
constexpr uint32_t kNameList = 0x8287B690;        // record listing the world files' names
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kFileReader = 0x82847090;
constexpr uint32_t kWorldDataCode = 6;
constexpr uint32_t kFileNameSize = 256;
constexpr uint32_t kDecodedNameSize = 32;

void RegisterTuning(PPCContext& ctx, uint8_t* base, uint32_t variable, uint32_t name) {
  const uint32_t registry = LoadU32(base, kRegistryHolder) + 4;
  ppc::Call(ctx, base, sub_82351720, registry, variable, name, kTuningCommon, kTuningGroupText, 2u,
            LoadF32(base, image::kZeroFloat), LoadF32(base, image::kOneFloat), 0u);
}

// States 1 and 56 with nothing loaded or pending: the tuning variables and their group name.
void Start(PPCContext& ctx, uint8_t* base, GuestRef<WorldDataSlot> slot, uint32_t decoded) {
  ppc::Call(ctx, base, sub_82347540, LoadU64(base, kWorldName), decoded);
  StoreU8(base, kTuningGroupText, 0);
  AppendBounded(base, kTuningGroupText, kTuningGroupTextSize, LoadU32(base, kTuningGroupHead));
  AppendBounded(base, kTuningGroupText, kTuningGroupTextSize, decoded);
  AppendBounded(base, kTuningGroupText, kTuningGroupTextSize, kTuningGroupTail);
  WorldDataSlot* s = slot.get(base);
  s->tuning1 = LoadF32(base, kTuningStart1);
  s->tuning2 = LoadF32(base, image::kOneFloat);
  RegisterTuning(ctx, base, slot + offsetof(WorldDataSlot, tuning1), kTuningName1);
  RegisterTuning(ctx, base, slot + offsetof(WorldDataSlot, tuning2), kTuningName2);
  s = slot.get(base);
  s->relocated = 0;
  s->loaded = 0;
  s->state = kSlotStateQueue;
}

// State 2: the memory block, then the read of the file named after the world. Answers whether
// the read was queued.
bool QueueRead(PPCContext& ctx, uint8_t* base, GuestRef<WorldDataSlot> slot, uint32_t file_name) {
  const uint32_t block = ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kWorldDataCode, 0u).u32();
  slot.get(base)->image = block;
  if (block == 0) return false;
  const uint64_t name = LoadU64(base, kWorldName);
  if (name == 0) {
    ppc::Call(ctx, base, sub_822D29D0, 0u, kDefaultFileName, file_name, kFileNameSize);
  } else {
    const int32_t k = ppc::Call(ctx, base, sub_822D2BA0, kNameList, name).s32();
    ppc::Call(ctx, base, sub_822D2AF0, kNameList, k, file_name, kFileNameSize);
  }
  AppendBounded(base, file_name, kFileNameSize, kFileNameSuffix);
  const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kRegionPool, kWorldDataCode).u32();
  const uint32_t request = ppc::Call(ctx, base, sub_8210E1F0, kFileReader, file_name, slot,
                                     slot.get(base)->image.get(), size, 1u)
                               .u32();
  WorldDataSlot* s = slot.get(base);
  s->request = request;
  s->state = kSlotStateWait;
  return true;
}

}  // namespace

// r3 = the slot. 1 once the data is usable (or already loaded or on its way), 0 to call again.
PPC_FUNC_IMPL(__imp__sub_8232FDC0) {
  const GuestRef<WorldDataSlot> slot(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, kDecodedNameSize + kFileNameSize);
  const uint32_t decoded = frame.local(0), file_name = frame.local(kDecodedNameSize);
  uint32_t result = 0;
  switch (slot.get(base)->state) {
    case kSlotStateStart:
    case kSlotStateReleased:
      if (slot.get(base)->request != 0 || slot.get(base)->loaded == 1) {
        result = 1;
        break;
      }
      Start(ctx, base, slot, decoded);
      QueueRead(ctx, base, slot, file_name);
      break;
    case kSlotStateQueue:
      QueueRead(ctx, base, slot, file_name);
      break;
    case kSlotStateWait:
      if (slot.get(base)->loaded != 0) slot.get(base)->state = kSlotStateRelocate;
      break;
    case kSlotStateRelocate:
      slot.get(base)->request = 0;
      if (slot.get(base)->relocated == 0) {
        ppc::Call(ctx, base, sub_82326078, slot.get(base)->image.get());
        slot.get(base)->relocated = 1;
      }
      slot.get(base)->state = kSlotStateInUse;
      result = 1;
      break;
    case kSlotStateInUse: {
      const GuestRef<SectionLayout> file(slot.get(base)->image.get());
      for (int32_t i = 0; i < kAnimatedCount.Load(base, file); ++i) {
        const uint32_t x = LoadU16(base, kAnimatedIndexes.Load(base, file) + 2 * uint32_t(i));
        ppc::Call(ctx, base, sub_8214E270,
                  kAnimatedEntries.Load(base, file) + kAnimatedEntrySize * x);
      }
      result = 1;
      break;
    }
    default:
      break;
  }
  ctx.r3.u64 = result;
}
