// Set-up of the runtime's global objects: the value singletons, the member-table singletons, the
// empty string value, the built-in class constructors with their prototypes, the identity
// transforms and the runtime's native functions.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kValueSingletonSize = 8;
constexpr uint32_t kDisplayStateSize = 960;
constexpr uint32_t kSingletonSize = 32;
constexpr uint32_t kNativeFunctionSize = 36;
constexpr uint32_t kImageOne = 0x82000B34;
constexpr uint32_t kImageZero = 0x82000B30;
constexpr uint32_t kRootPrototypeNameSlot = 100;
constexpr uint32_t kInstanceClassNameSlot = 94;
constexpr uint32_t kConstructorCode = 0x8242D778;
constexpr uint32_t kRegistryNativeCode = 0x8242E568;
constexpr uint32_t kRegistryNative = 0x82D398E8;
constexpr uint32_t kClearedContextWords = kInterpreterContext + 64;  // four words

// The built-in class constructors by name slot, in the order of registration.
constexpr uint32_t kConstructorNameSlots[] = {100, 33, 44, 49, 163, 94, 175, 90, 50, 157};

struct NativeSlot {
  uint32_t global, code;
};
constexpr NativeSlot kNatives[] = {{0x82D39928, 0x8243DB50}, {0x82D39900, 0x824386E0},
                                   {0x82D39904, 0x8243E270}, {0x82D39934, 0x824387C8},
                                   {0x82D398F4, 0x824389B0}, {0x82D398EC, 0x8243E998},
                                   {0x82D39968, 0x82437198}};

struct Singleton {
  uint32_t global;
  PPCFunc* construct;
};

uint32_t GeneralBlock(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), size).u32();
}
uint32_t ObjectBlock(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return Call(ctx, base, sub_8242B338, LoadU32(base, kObjectHeapWord), size).u32();
}

void SetRootCount(uint8_t* base, uint32_t object) {
  StoreU32(base, object + 4,
           (LoadU32(base, object + 4) & ~kRootCountMask) | (1u << kRootCountShift));
}
void Pin(PPCContext& ctx, uint8_t* base, uint32_t object) {
  SetRootCount(base, object);
  builtins::AddRef(ctx, base, object);
}

// A native function with its code, pinned, in a global; 0 there when no block could be had.
void MakeNative(PPCContext& ctx, uint8_t* base, uint32_t global, uint32_t code) {
  const uint32_t block = ObjectBlock(ctx, base, kNativeFunctionSize);
  const uint32_t object = block == 0 ? 0 : Call(ctx, base, sub_821AD188, block, code).u32();
  StoreU32(base, global, object);
  if (object != 0) Pin(ctx, base, object);
}

uint32_t NewPrototype(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = ObjectBlock(ctx, base, kPrototypeObjectSize);
  return block == 0 ? 0 : Call(ctx, base, sub_82430500, block).u32();
}

// Link A (+8) or B (+12) of an object's property table.
void Link(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t field, uint32_t value) {
  const uint32_t table = CallVirtualSlot(ctx, base, object, kSlotGetPropertyTable).u32();
  if (table != 0) Call(ctx, base, field == 8 ? sub_82424D00 : sub_82424DC0, table, value);
}

void Flush(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_824621C0, LoadU32(base, kZeroCountTableWord));
}

}  // namespace

// Register the built-in class constructors with their prototypes.
PPC_FUNC_IMPL(__imp__sub_8242EA60) {
  Flush(ctx, base);
  const uint32_t table = LoadU32(base, kGlobalObject) + kMemberTable;
  for (const uint32_t slot : kConstructorNameSlots) {
    const uint32_t block = ObjectBlock(ctx, base, kNativeFunctionSize);
    if (block == 0) continue;
    const uint32_t constructor = Call(ctx, base, sub_821AD188, block, kConstructorCode).u32();
    Call(ctx, base, sub_82456ED8, table, kBuiltinNameSlots + 4 * slot, constructor);
  }
  for (const uint32_t slot : kConstructorNameSlots) {
    const uint32_t constructor =
        Call(ctx, base, sub_82456D90, table, kBuiltinNameSlots + 4 * slot).u32();
    const uint32_t prototype = NewPrototype(ctx, base);
    if (constructor == 0 || prototype == 0) continue;
    if (slot == kRootPrototypeNameSlot) {
      StoreU32(base, kRootPrototype, prototype);
      Link(ctx, base, constructor, 12, prototype);
      StoreU32(base, kRootPrototypeSecondHolder, LoadU32(base, kRootPrototype));
    } else {
      if (slot == kInstanceClassNameSlot) StoreU32(base, kBuiltinName94Prototype, prototype);
      Link(ctx, base, constructor, 12, prototype);
      Link(ctx, base, constructor, 8, LoadU32(base, kRootPrototype));
    }
    SetRootCount(base, constructor);
    SetRootCount(base, prototype);
  }
  MakeNative(ctx, base, kRegistryNative, kRegistryNativeCode);
  Flush(ctx, base);
}

// Set up the runtime's global objects.
PPC_FUNC_IMPL(__imp__sub_8242F6F0) {
  uint32_t block = GeneralBlock(ctx, base, kValueSingletonSize);
  StoreU32(base, kUndefinedValueWord, block == 0 ? 0 : Call(ctx, base, sub_82430710, block).u32());
  block = GeneralBlock(ctx, base, kDisplayStateSize);
  if (block != 0) Call(ctx, base, sub_8247E268, block);
  StoreU32(base, kDisplayStateRecord, block);
  block = GeneralBlock(ctx, base, kValueSingletonSize);
  StoreU32(base, kNullValueWord, block == 0 ? 0 : Call(ctx, base, sub_82430868, block).u32());

  const Singleton singletons[] = {{kSingletonObject23, sub_824309A0},
                                  {kSingletonObject24, sub_82430A88},
                                  {kSingletonObject39, sub_82430D40},
                                  {kGlobalObject, sub_82430B70},
                                  {kServiceRegistryObject, sub_82430C58}};
  for (const Singleton& s : singletons) {
    block = ObjectBlock(ctx, base, kSingletonSize);
    const uint32_t object = block == 0 ? 0 : Call(ctx, base, s.construct, block).u32();
    StoreU32(base, s.global, object);
    if (object != 0) builtins::AddRef(ctx, base, object);
  }
  const uint32_t empty = builtins::TakeStringValue(ctx, base);
  StoreU32(base, kEmptyStringValue, empty);
  if (empty != 0) Pin(ctx, base, empty);
  StoreU32(base, kRegistryTable, 0);
  if (LoadU32(base, kGlobalObject) != 0) Call(ctx, base, sub_8242EA60);

  const float one = LoadF32(base, kImageOne);
  const float zero = LoadF32(base, kImageZero);
  for (uint32_t i = 0; i < 4; ++i) {
    StoreF32(base, kIdentityColourTransform + 4 * i, one);
    StoreF32(base, kIdentityColourTransform + 16 + 4 * i, zero);
  }
  const float affine[6] = {one, zero, zero, one, zero, zero};
  for (uint32_t i = 0; i < 6; ++i) StoreF32(base, kIdentityAffine + 4 * i, affine[i]);
  for (const NativeSlot& n : kNatives) MakeNative(ctx, base, n.global, n.code);
  for (uint32_t i = 0; i < 4; ++i) StoreU32(base, kClearedContextWords + 4 * i, 0);
  Flush(ctx, base);
}
