// The runtime's built-in object classes: the prototype objects (kind 28) with the hooks that
// expose their prototype link under one member name, the member-table singletons (the global
// object, the service registry and three more), the undefined and null value singletons, and
// the host-reporting member-set hook.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallAddress;

namespace {

// Prototype objects of kind 28 (also called ScriptObject where the class is described; kind 27
// keeps that name for the objects natives build).
constexpr uint32_t kPrototypeObjectClass = 0x82054598;
constexpr uint32_t kPrototypeLinkName = 0x820545D4;
constexpr int32_t kPrototypeBuckets = 8;

constexpr uint32_t kUndefinedValueClass = 0x820545E4;
constexpr uint32_t kNullValueClass = 0x82054620;
constexpr uint32_t kUndefinedKind = 3;
constexpr uint32_t kNullKind = 11;
constexpr uint32_t kValueSingletonSize = 8;
constexpr uint32_t kElementSize = 8;

constexpr uint32_t kHostMemberReport = kMovieHostCallbacks + 0x3C;  // (name text, value text)

// The bits 22-31 of a singleton's flags word at +28 that its constructor clears.
constexpr uint32_t kSingletonFlags = 28;
constexpr uint32_t kSingletonFlagsKept = 0xFF3FFFFF;

struct Singleton {
  uint32_t kind, class_table;
  int32_t buckets;
};

void BuildSingleton(PPCContext& ctx, uint8_t* base, uint32_t object, const Singleton& s) {
  ConstructHeader(base, object, s.kind, kBaseObjectClass);
  StoreU32(base, object, kObjectBuildingClass);
  StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kPermanentBit);
  Call(ctx, base, sub_82455AA0, object + kMemberTable, s.buckets);
  StoreU8(base, object + kSingletonFlags, 0);
  StoreU32(base, object + 4,
           (LoadU32(base, object + 4) & ~kRootCountMask) | (1u << kRootCountShift));
  StoreU32(base, object, s.class_table);
  StoreU32(base, object + kSingletonFlags,
           LoadU32(base, object + kSingletonFlags) & kSingletonFlagsKept);
  ctx.r3.u64 = object;
}

// Whether the name held by a MovieStringRef is the prototype link's name, exactly.
bool IsPrototypeLinkName(const uint8_t* base, uint32_t name_ref) {
  const uint32_t text = strings::TextOf(strings::StringOf(base, strings::Ref(name_ref)));
  for (uint32_t i = 0;; ++i) {
    const uint8_t byte = LoadU8(base, text + i);
    if (byte != LoadU8(base, kPrototypeLinkName + i)) return false;
    if (byte == 0) return true;
  }
}

}  // namespace

// Prototype object: r3 = 32-byte block. Neither queued nor released in deferred fashion.
PPC_FUNC_IMPL(__imp__sub_82430500) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, kObjectBuildingClass);
  StoreU32(base, object + 4,
           (LoadU32(base, object + 4) & 0x90000000u) | kConstructedBit | kDeferredReleaseBit |
               kPrototypeObjectKind);
  Call(ctx, base, sub_82455AA0, object + kMemberTable, kPrototypeBuckets);
  StoreU32(base, object + kPrototypeObjectLink, 0);
  StoreU32(base, object, kPrototypeObjectClass);
  StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kDeferredReleaseBit);
  ctx.r3.u64 = object;
}

// Member-table singletons: r3 = 32-byte block.
PPC_FUNC_IMPL(__imp__sub_824309A0) { BuildSingleton(ctx, base, ctx.r3.u32, {23, 0x8205465C, 8}); }
PPC_FUNC_IMPL(__imp__sub_82430A88) { BuildSingleton(ctx, base, ctx.r3.u32, {24, 0x82054698, 8}); }
PPC_FUNC_IMPL(__imp__sub_82430B70) { BuildSingleton(ctx, base, ctx.r3.u32, {25, 0x820546D4, 11}); }
PPC_FUNC_IMPL(__imp__sub_82430C58) { BuildSingleton(ctx, base, ctx.r3.u32, {38, 0x82054B50, 8}); }
PPC_FUNC_IMPL(__imp__sub_82430D40) { BuildSingleton(ctx, base, ctx.r3.u32, {39, 0x82054710, 8}); }

// UndefinedValue: r3 = 8-byte block; count 4095, not constructed.
PPC_FUNC_IMPL(__imp__sub_82430710) {
  const uint32_t object = ctx.r3.u32;
  ConstructHeader(base, object, kUndefinedKind, kBaseObjectClass);
  StoreU32(base, object, kUndefinedValueClass);
  StoreU32(base, object + 4, (LoadU32(base, object + 4) & 0xF7FFFF7Fu) | 0x03FFC000u);
  ctx.r3.u64 = object;
}

// NullValue: r3 = 8-byte block; count 4095, root count 1.
PPC_FUNC_IMPL(__imp__sub_82430868) {
  const uint32_t object = ctx.r3.u32;
  ConstructHeader(base, object, kNullKind, kBaseObjectClass);
  StoreU32(base, object, kNullValueClass);
  StoreU32(base, object + 4, (LoadU32(base, object + 4) & 0xFC00007Fu) | 0x03FFC100u);
  ctx.r3.u64 = object;
}

// Prototype object member get: r3 = object, r5 = name ref; the link for the link's name, else 0.
PPC_FUNC_IMPL(__imp__sub_82430578) {
  const uint32_t object = ctx.r3.u32;
  ctx.r3.u64 =
      IsPrototypeLinkName(base, ctx.r5.u32) ? LoadU32(base, object + kPrototypeObjectLink) : 0;
}

// Prototype object member set: r3 = object, r5 = name ref, r6 = value or 0; 1 when handled.
PPC_FUNC_IMPL(__imp__sub_824305D0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t value = ctx.r6.u32;
  if (!IsPrototypeLinkName(base, ctx.r5.u32)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t old = LoadU32(base, object + kPrototypeObjectLink);
  StoreU32(base, object + kPrototypeObjectLink, value);
  if (value != 0) builtins::AddRef(ctx, base, value);
  if (old != 0) builtins::DropRef(ctx, base, old);
  ctx.r3.u64 = 1;
}

// Prototype object deleting destructor: r3 = object, r4 = flags. The link stays as it is.
PPC_FUNC_IMPL(__imp__sub_82430698) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, kPrototypeObjectClass);
  Call(ctx, base, sub_82455AF0, object + kMemberTable);
  StoreU32(base, object, kBaseObjectClass);
  if (flags & 1) {
    Call(ctx, base, sub_8242B398, LoadU32(base, kObjectHeapWord), object, kPrototypeObjectSize);
  }
  ctx.r3.u64 = object;
}

// Deleting destructor of the 8-byte value classes: r3 = object, r4 = flags (bit 1: the counted
// array form in a size-prefixed block).
PPC_FUNC_IMPL(__imp__sub_824307A0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  if (flags & 2) {
    const uint32_t count_word = object - 4;
    for (uint32_t i = LoadU32(base, count_word); i-- > 0;) {
      StoreU32(base, object + kElementSize * i, kBaseObjectClass);
    }
    if (flags & 1) Call(ctx, base, sub_82427468, count_word);
    ctx.r3.u64 = count_word;
    return;
  }
  StoreU32(base, object, kBaseObjectClass);
  if (flags & 1) {
    Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), object, kValueSingletonSize);
  }
  ctx.r3.u64 = object;
}

// Member set reported to the host: r5 = name ref, r6 = value; nothing is stored; answers 1.
PPC_FUNC_IMPL(__imp__sub_824308F0) {
  const uint32_t name_ref = ctx.r5.u32;
  const uint32_t value = ctx.r6.u32;
  {
    builtins::TempString text(ctx, base);
    Call(ctx, base, sub_8242CC78, value, text.slot());
    CallAddress(ctx, base, LoadU32(base, kHostMemberReport),
                strings::TextOf(strings::StringOf(base, strings::Ref(name_ref))), text.text());
  }
  ctx.r3.u64 = 1;
}

// Stub method and the built-in constructors' code: the UndefinedValue, no reference taken.
PPC_FUNC_IMPL(__imp__sub_824315D0) { ctx.r3.u64 = LoadU32(base, kUndefinedValueWord); }
PPC_FUNC_IMPL(__imp__sub_8242D778) { ctx.r3.u64 = LoadU32(base, kUndefinedValueWord); }
