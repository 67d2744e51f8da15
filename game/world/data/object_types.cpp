// Object types of the world module: their data files loaded one after the other, the per-type
// values from the key table, and a world object's set-up from its kind and type.
#include <utility>

#include "game/image_constants.h"
#include "game/world/data/bounded_text.h"
#include "game/world/data/world_data.h"
#include "game/world/data/world_module.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;

namespace {

constexpr ModuleField<uint8_t> kTypeLoaded{270448};
constexpr ModuleField<int8_t> kTypeLoading{270449};
constexpr ModuleField<uint32_t> kTypeRequest{270452};
constexpr ModuleField<uint32_t> kTypeLoadState = kModuleState2;  // +270476
constexpr uint32_t kTypeValues = 249120;
constexpr uint32_t kUnsetWord = 0x826959E4;
constexpr uint32_t kIdNames = 0x82879690;
constexpr uint32_t kTypeFileSuffix = 0x820451F8;
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kFileReader = 0x82847090;
constexpr uint32_t kTypeDataCode = 2;
constexpr uint32_t kNameBufferSize = 40;
constexpr uint32_t kStateStart = 1, kStateQueue = 2, kStateWait = 3, kStateDone = 28,
                   kStateRestart = 56;

constexpr uint32_t kKeyTable = 0x82879B48;  // 150 u64 keys, then 150 u32 values
constexpr uint32_t kKeyValues = 0x82879FF8;
constexpr uint32_t kKeyCount = 150;

constexpr uint32_t kNoPendingLevel = 0x8200D098;
constexpr uint32_t kTypeValueFloor = 0x8200ED80;
constexpr uint32_t kSpacingFallback = 0x8202C4E0;
constexpr uint32_t kRateNumerator = 0x8202C4F0;
constexpr uint32_t kKindValues = 0x820450E4;
constexpr uint32_t kTypeTuning = 0x82AA3478;
constexpr uint32_t kTypeTuningSize = 248;
constexpr uint32_t kTextSet = 0x82825BD0;

void LookUpKey(uint8_t* base, ModuleRef pools, uint64_t key, uint32_t slot) {
  for (uint32_t m = 0; m < kKeyCount; ++m) {
    if (LoadU64(base, kKeyTable + 8 * m) == key) {
      StoreU32(base, pools + kTypeValues + 4 * slot, LoadU32(base, kKeyValues + 4 * m));
      return;
    }
  }
}

}  // namespace

// r3 = world module: one step of loading the type data files. r3 = 1 when all are loaded.
PPC_FUNC_IMPL(__imp__sub_8232B5E8) {
  const ModuleRef pools(ctx.r3.u32);
  if (LoadU32(base, kUnsetWord) == 0xFFFFFFFF) StoreU32(base, kUnsetWord, 0);
  switch (kTypeLoadState.Load(base, pools)) {
    case kStateStart:
    case kStateRestart:
      kTypeLoading.Store(base, pools, 0);
      kTypeLoaded.Store(base, pools, 0);
      kTypeRequest.Store(base, pools, 0);
      kTypeLoadState.Store(base, pools, kStateQueue);
      [[fallthrough]];
    case kStateQueue: {
      const int32_t i = kTypeLoading.Load(base, pools);
      if (i >= kTypeCount.Load(base, pools)) {
        kTypeLoadState.Store(base, pools, kStateDone);
        ctx.r3.u64 = 1;
        return;
      }
      ppc::GuestStackFrame frame(ctx, base, kNameBufferSize);
      const uint32_t name = frame.local();
      const uint64_t key = LoadU64(base, pools + kTypeKeys + 8 * uint32_t(i));
      const uint32_t j = ppc::Call(ctx, base, sub_822D2858, kIdNames, key).u32();
      ppc::Call(ctx, base, sub_822D2700, kIdNames, j, name, kNameBufferSize);
      world_data::AppendBounded(base, name, kNameBufferSize, kTypeFileSuffix);
      kTypeLoaded.Store(base, pools, 0);
      const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kRegionPool, kTypeDataCode).u32();
      const uint32_t request =
          ppc::Call(ctx, base, sub_8210E1F0, kFileReader, name, kTypeLoaded.at(pools),
                    LoadU32(base, pools + kTypeData + 4 * uint32_t(i)), size, 1u)
              .u32();
      kTypeRequest.Store(base, pools, request);
      kTypeLoadState.Store(base, pools, kStateWait);
      ctx.r3.u64 = 0;
      return;
    }
    case kStateWait: {
      if (kTypeLoaded.Load(base, pools) == 0) {
        ctx.r3.u64 = 0;
        return;
      }
      const int32_t i = kTypeLoading.Load(base, pools);
      if (kTypeRequest.Load(base, pools) != 0) {
        const uint32_t data = LoadU32(base, pools + kTypeData + 4 * uint32_t(i));
        ppc::Call(ctx, base, sub_82173AF8, data);
        const uint8_t shift =
            uint8_t(LoadU32(base, LoadU32(base, world_data::kWorldDataImage) + 68));
        for (int32_t k = 0; k < int8_t(LoadU8(base, data + 8697)); ++k) {
          const uint32_t at = LoadU32(base, data + 8692) + 80 * uint32_t(k) + 12;
          StoreU8(base, at, uint8_t(LoadU8(base, at) + shift));
        }
      }
      kTypeRequest.Store(base, pools, 0);
      kTypeLoading.Store(base, pools, int8_t(i + 1));
      if (i + 1 == kTypeCount.Load(base, pools)) {
        kTypeLoadState.Store(base, pools, kStateDone);
        ctx.r3.u64 = 1;
      } else {
        kTypeLoadState.Store(base, pools, kStateQueue);
        ctx.r3.u64 = 0;
      }
      return;
    }
    default:
      ctx.r3.u64 = 1;
      return;
  }
}

// r3 = world module, r4 = key, r5 = type slot: the slot's value from the key table.
PPC_FUNC_IMPL(__imp__sub_8232A958) {
  LookUpKey(base, ModuleRef(ctx.r3.u32), ctx.r4.u64, ctx.r5.u32);
}

// r3 = world module: every type slot's value, from the first list's keys and then the table's
// head keys chosen by its flags.
PPC_FUNC_IMPL(__imp__sub_82332B08) {
  const ModuleRef pools(ctx.r3.u32);
  int32_t c = 0;
  for (;; ++c) {
    const uint32_t table = kWeightedListTable.Load(base, pools);
    if (c >= kTypeCount.Load(base, pools) - int32_t(LoadU8(base, table + 190))) break;
    const uint64_t key = LoadU64(base, LoadU32(base, table + 92) + 24 * uint32_t(c));
    ppc::Call(ctx, base, sub_8232A958, pools, key, c);
  }
  const uint32_t table = kWeightedListTable.Load(base, pools);
  if (LoadU8(base, table + 190) == 0) return;
  for (uint32_t b = 0; b < 5; ++b) {
    if ((LoadU8(base, table + 189) & (1u << b)) == 0) continue;
    ppc::Call(ctx, base, sub_8232A958, pools, LoadU64(base, table + 8 * b), c);
    ++c;
  }
}

// r3 = world object, r4 = kind code: its start values for the kind and its type, and the type's
// display text. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82333AA8) {
  const uint32_t o = ctx.r3.u32;
  const int8_t kind = static_cast<int8_t>(ctx.r4.u8);
  const uint32_t c0 = LoadU32(base, image::kZeroFloat), c1 = LoadU32(base, image::kOneFloat);
  const float f0 = LoadF32(base, image::kZeroFloat);
  StoreU32(base, o + 396, LoadU32(base, kNoPendingLevel));
  StoreU32(base, o + 388, 0);
  StoreU32(base, o + 392, 0);
  for (uint32_t block = o; block < o + 96; block += 48) {
    for (uint32_t b : {0u, 4u, 8u, 12u, 16u, 24u}) StoreU32(base, block + b, c0);
    StoreU32(base, block + 20, c1);
    for (uint32_t b : {32u, 34u, 36u, 38u, 44u}) StoreU16(base, block + b, 0xFFFF);
    StoreU32(base, block + 40, 0);
    StoreU8(base, block + 46, 0xFF);
    StoreU8(base, block + 47, 0xFF);
  }
  StoreU32(base, o + 444, c0);
  StoreU32(base, o + 448, c0);
  StoreU32(base, o + 380, 0);
  StoreU32(base, o + 384, 0);
  const uint32_t td = LoadU32(base, o + 240);
  if (td != 0) {
    const float value = LoadF32(base, td + 16);
    const float floor = LoadF32(base, kTypeValueFloor);
    StoreF32(base, o + 400, value < floor ? floor : value);
    if (LoadU8(base, td + 8682))
      StoreU32(base, o + 448, LoadU32(base, LoadU32(base, td + 8652) + 8));
    if (LoadU8(base, td + 8683))
      StoreU32(base, o + 444, LoadU32(base, LoadU32(base, td + 8656) + 8));
    if (LoadU8(base, td + 8684)) {
      StoreF32(base, o + 424,
               LoadF32(base, kNoPendingLevel) * LoadF32(base, LoadU32(base, td + 8660) + 8));
    }
    if (LoadU8(base, td + 8685))
      StoreU32(base, o + 420, LoadU32(base, LoadU32(base, td + 8664) + 8));
  }
  if (LoadF32(base, o + 444) == f0 && LoadF32(base, o + 448) == f0) {
    StoreU32(base, o + 444, LoadU32(base, kSpacingFallback));
  }
  StoreU32(base, o + 416, c0);
  StoreU8(base, o + 486, 0);
  StoreU32(base, o + 244, c0);
  StoreU8(base, o + 484, 0xFF);
  StoreU32(base, o + 248, c1);
  StoreU32(base, o + 252, c0);
  StoreU32(base, o + 256, c1);
  const float n = LoadF32(base, kRateNumerator);
  StoreF32(base, o + 456, td != 0 ? n / LoadF32(base, td + 7472) : n);
  StoreF32(base, o + 452, td != 0 ? n / LoadF32(base, td + 7480) : n);
  StoreU8(base, o + 487, uint8_t(kind));
  StoreU32(base, o + 460, LoadU32(base, kKindValues + uint32_t(4 * int32_t(kind))));
  StoreU32(base, o + 468, c0);
  StoreU32(base, o + 404, c1);
  for (uint32_t w = 352; w <= 372; w += 4) StoreU32(base, o + w, 0);
  StoreU8(base, o + 488, kind >= 6 && kind <= 10 ? 5 : 1);
  const std::pair<uint32_t, uint32_t> vectors[] = {
      {268, 0x82045354}, {272, 0x82045044}, {276, 0x82045350}, {280, 0x8204534C}, {284, 0x82045344},
      {288, 0x8204533C}, {292, 0x82045348}, {296, 0x82045340}, {300, 0x82045338}};
  for (const auto& [field, constant] : vectors) StoreU32(base, o + field, LoadU32(base, constant));
  const uint32_t type = LoadU8(base, o + 490);
  StoreU32(base, o + 476, LoadU32(base, kTypeTuning + kTypeTuningSize * type + 8));
  StoreU8(base, o + 500, 0);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t name = frame.local();
  ppc::Call(ctx, base, sub_82347480, LoadU64(base, kWorldModule + kTypeKeys + 8 * type), name);
  const uint32_t blank = ppc::Call(ctx, base, sub_8259E910, name, 32u).u32();
  if (blank != 0) StoreU8(base, blank, 0);
  StoreU32(base, o + 480, ppc::Call(ctx, base, sub_8210FCF8, kTextSet, name).u32());
  ctx.r3.u64 = 1;
}
