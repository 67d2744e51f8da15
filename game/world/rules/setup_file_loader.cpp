// The set-up file loader: one step per call, it reads the file named by the current name id
// into state slot 5, takes its 192-byte header with the offsets made pointers, builds the
// rendering resources and keeps the copies the renderer reads. Also the registration of the ten
// light variables under a name built from a given text.
#include <cstring>

#include "game/core/platform/named_registry.h"
#include "game/world/data/bounded_text.h"
#include "game/world/rules/setup_file.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace setup_file;

namespace {

constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kBufferSlotCode = 5;
constexpr uint32_t kFileReader = 0x82847090;
constexpr uint32_t kIdList = 0x8287B690;
constexpr uint32_t kCurrentNameId = 0x82CDFFD8;
constexpr uint64_t kDefaultId = 0xC4BDB8C090DD4000ull;
constexpr uint32_t kFileNameSize = 256;
constexpr uint32_t kDecodedSize = 16;  // twelve characters and the NUL
constexpr uint32_t kShortNameLength = 8;
constexpr uint32_t kFileSuffix = 0x82010D58;
constexpr uint32_t kIntegerScale = 0x82923170;
constexpr uint32_t kNamedRecords = 0x82879670;
constexpr uint32_t kResourceRecordName = 0x82010D50;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kValue376 = 0x82010D4C;
// Names whose set-up files build no named-record resources.
constexpr uint64_t kPlainIds[] = {0xC4BDA62031BD4000ull, 0xC4BDA62031E45000ull,
                                  0x67E63A1B0EBD4000ull, 0x67E63A1B0EE45000ull};

constexpr uint32_t kReadState = 3;
constexpr uint32_t kResourceState = 27;
constexpr uint32_t kDoneState = 28;
constexpr uint32_t kLastState = 56;

// The ten light variables: name A and the word of each.
constexpr uint32_t kLightVariables = 0x826B2138;
constexpr uint32_t kLightNames[] = {0x82010D28, 0x82010D1C, 0x82010D0C, 0x82010CF8, 0x82010CE4};
constexpr uint32_t kLightWords[] = {0x82010D34, 0x82010CC8};
constexpr uint32_t kGroupHead = 0x825E20A0;  // holds the address of the text
constexpr uint32_t kGroupTail = 0x82010C10;
constexpr uint32_t kGroupNameSize = 256;

using Ref = GuestRef<SetupFileRecord>;

uint32_t At(Ref r, uint32_t offset) { return r.address() + offset; }

void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(base + to, base + from, size);
}

// State 2: the buffer, the file name and the read request.
uint32_t StartRead(PPCContext& ctx, uint8_t* base, Ref r) {
  const uint32_t buffer =
      ppc::Call(ctx, base, sub_8210CF48, kStateSlots, kBufferSlotCode, 0u).u32();
  r.get(base)->buffer = buffer;
  if (buffer == 0) return 0;
  ppc::GuestStackFrame frame(ctx, base, kFileNameSize + kDecodedSize);
  const uint32_t name = frame.local(0), decoded = frame.local(kFileNameSize);
  StoreU8(base, name, 0);
  const uint64_t id = LoadU64(base, kCurrentNameId);
  if (id == 0) {
    ppc::Call(ctx, base, sub_822D29D0, kIdList, kDefaultId, name, kFileNameSize);
    ppc::Call(ctx, base, sub_82347480, kDefaultId, decoded);
    StoreU8(base, decoded + kShortNameLength, 0);
    ppc::Call(ctx, base, sub_820CD1F8, decoded);
  } else {
    const int32_t i = ppc::Call(ctx, base, sub_822D2BA0, kIdList, id).s32();
    ppc::Call(ctx, base, sub_822D2AF0, kIdList, i, name, kFileNameSize);
  }
  StoreU8(base, name + kFileNameSize - 1, 0);  // the name stays within its buffer
  world_data::AppendBounded(base, name, kFileNameSize, kFileSuffix);
  const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, kBufferSlotCode).u32();
  r.get(base)->request =
      ppc::Call(ctx, base, sub_8210E1F0, kFileReader, name,
                At(r, offsetof(SetupFileRecord, read_finished)), buffer, size, 0u)
          .u32();
  return 1;
}

// State 3, once the read has finished: the header with its offsets made pointers.
void TakeHeader(PPCContext& ctx, uint8_t* base, Ref r) {
  r.get(base)->request = 0;
  const uint32_t buffer = r.get(base)->buffer;
  ppc::Call(ctx, base, sub_820B5CF8, buffer);
  CopyBytes(base, r.address(), buffer, kHeaderSize);
  SetupFileRecord* s = r.get(base);
  s->buffer = 0;
  for (auto& p : s->position) p = -static_cast<float>(p);
  s->scale = s->scale * static_cast<float>(static_cast<int32_t>(LoadU32(base, kIntegerScale)));
}

// State 27: the rendering resources; false while they are not ready.
bool BuildResources(PPCContext& ctx, uint8_t* base, Ref r) {
  const SetupFileRecord* s = r.get(base);
  if (ppc::Call(ctx, base, sub_82148080, uint32_t(s->offsets[0]), uint32_t(s->offsets[1]),
                uint32_t(s->offsets[2]))
          .u8() == 0)
    return false;
  const uint64_t id = LoadU64(base, kCurrentNameId);
  bool plain = r.get(base)->offsets[3] == 0;
  for (uint64_t p : kPlainIds) plain = plain || id == p;
  if (plain) {
    r.get(base)->resources_built = 0;
  } else {
    const uint32_t record =
        ppc::Call(ctx, base, sub_820A58C8, LoadU32(base, kNamedRecords), kResourceRecordName).u32();
    ppc::Call(ctx, base, sub_821483F8, record, uint32_t(r.get(base)->offsets[3]),
              uint32_t(r.get(base)->offsets[1]));
    r.get(base)->resources_built = 1;
  }
  SetupFileRecord* w = r.get(base);
  for (uint32_t k = 0; k < 4; ++k) w->kept[k] = uint32_t(w->offsets[4 + k]);
  w->value_372 = LoadF32(base, kZero);
  for (uint32_t k = 0; k < 4; ++k) w->offsets[k] = 0;
  w->value_376 = LoadF32(base, kValue376);
  for (uint32_t copy : {offsetof(SetupFileRecord, rows_a), offsetof(SetupFileRecord, rows_b)}) {
    CopyBytes(base, At(r, copy), r.address(), 48);
    CopyBytes(base, At(r, copy + 48), At(r, offsetof(SetupFileRecord, position)), 16);
  }
  return true;
}

}  // namespace

// r3 = the set-up file record; r3 := 0 while a step was started or is waited for, 1 when done or
// when the state has nothing to do.
PPC_FUNC_IMPL(__imp__sub_820CD4B8) {
  const Ref r(ctx.r3.u32);
  for (;;) {
    const uint32_t s = r.get(base)->state;
    switch (s) {
      case 1:
      case kLastState:
        if (r.get(base)->request != 0 || r.get(base)->read_finished == 1) {
          ctx.r3.u64 = 1;
          return;
        }
        r.get(base)->read_finished = 0;
        r.get(base)->state = 2;
        ctx.r3.u64 = 0;
        return;
      case 2:
        if (StartRead(ctx, base, r) == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        r.get(base)->state = kReadState;
        break;
      case kReadState:
        if (r.get(base)->read_finished == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        TakeHeader(ctx, base, r);
        r.get(base)->state = kResourceState;
        break;
      case kResourceState:
        if (!BuildResources(ctx, base, r)) {
          ctx.r3.u64 = 0;
          return;
        }
        r.get(base)->state = kDoneState;
        ctx.r3.u64 = 1;
        return;
      default:
        ctx.r3.u64 = 1;
        return;
    }
  }
}

// r3 = a name text: the ten light variables registered again under a name that includes it.
PPC_FUNC_IMPL(__imp__sub_820CD1F8) {
  const uint32_t text = ctx.r3.u32;
  ppc::Call(ctx, base, sub_820B5ED8);
  ppc::GuestStackFrame frame(ctx, base, kGroupNameSize, 1);
  const uint32_t group = frame.local();
  StoreU8(base, group, 0);
  world_data::AppendBounded(base, group, kGroupNameSize, LoadU32(base, kGroupHead));
  world_data::AppendBounded(base, group, kGroupNameSize, text);
  world_data::AppendBounded(base, group, kGroupNameSize, kGroupTail);
  const uint32_t registry = LoadU32(base, named_registry::kHolderWord) + 4;
  const float none = LoadF32(base, kZero);
  for (uint32_t k = 0; k < 10; ++k) {
    ppc::Call(ctx, base, sub_82351720, registry, kLightVariables + 4 * k, kLightNames[k % 5],
              kLightWords[k / 5], group, 0u, none, none, 0u);
  }
}
