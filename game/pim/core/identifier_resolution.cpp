// Identifier resolution: a bare name of a movie script turned into an object. Special names
// follow their fixed rules (singletons, the clip hierarchy, level clips, the current object and
// its prototype's parent); other names are searched along the target's prototype chain, then in
// the service registry, then in the global object. The result is borrowed.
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
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kSpecialCode = 4;        // word +4 of a special-name entry
constexpr uint32_t kLevelDigitsOffset = 6;  // a level name's number follows its sixth byte
constexpr uint32_t kSecondStackDepth = kInterpreterContext + 12;
constexpr uint32_t kSecondStackEntries = kInterpreterContext + 20;
constexpr uint32_t kFourthStackDepth = kInterpreterContext + 36;
constexpr uint32_t kFourthStackEntries = kInterpreterContext + 44;
constexpr uint32_t kCurrentClipRecord = kInterpreterContext + 48;  // its word +36 a clip
constexpr uint32_t kRecordClip = 36;
constexpr uint32_t kScriptObjectFlags = 28;
constexpr uint32_t kScriptObjectFlagBit = 1u << 22;
constexpr uint32_t kClipPropertyBit = 1u << 10;
constexpr uint32_t kScriptObjectSlot5 = 5;
// Chain walks give up after this many links: a prototype cycle made by scripts is "not found".
constexpr uint32_t kMaxChainLinks = 1024;

uint32_t HeaderOf(const uint8_t* base, uint32_t object) { return LoadU32(base, object + 4); }
bool Constructed(const uint8_t* base, uint32_t object) {
  return object != 0 && (HeaderOf(base, object) & kConstructedBit) != 0;
}
bool IsKind(const uint8_t* base, uint32_t object, uint32_t kind) {
  return Constructed(base, object) && (HeaderOf(base, object) & kKindMask) == kind;
}
bool IsDisplayObject(const uint8_t* base, uint32_t object) {
  if (!Constructed(base, object)) return false;
  const uint32_t kind = HeaderOf(base, object) & kKindMask;
  return kind >= kFirstClipKind && kind <= kLastClipKind;
}

uint32_t PropertyTable(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return CallVirtualSlot(ctx, base, object, kSlotGetPropertyTable).u32();
}
// Value A of an object's property table, or 0 when it has no table.
uint32_t PrototypeOf(PPCContext& ctx, uint8_t* base, uint32_t object) {
  const uint32_t table = PropertyTable(ctx, base, object);
  return table == 0 ? 0 : LoadU32(base, table + kPrototypeLinkValue.offset);
}

// Whether x is on the prototype chain of y (y itself not included).
bool OnChainOf(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y) {
  uint32_t link = PrototypeOf(ctx, base, y);
  for (uint32_t i = 0; link != 0 && i < kMaxChainLinks; ++i) {
    if (link == x) return true;
    link = PrototypeOf(ctx, base, link);
  }
  return false;
}

uint32_t StackTop(const uint8_t* base, uint32_t depth_word, uint32_t entries_word) {
  const int32_t depth = static_cast<int32_t>(LoadU32(base, depth_word));
  if (depth <= 0) return 0;
  return LoadU32(base, LoadU32(base, entries_word) + 4 * static_cast<uint32_t>(depth - 1));
}

uint32_t TopOfParents(const uint8_t* base, uint32_t clip) {
  for (uint32_t parent = LoadU32(base, clip + kClipParent); parent != 0;
       parent = LoadU32(base, clip + kClipParent)) {
    clip = parent;
  }
  return clip;
}

uint32_t Lookup(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t name) {
  return Call(ctx, base, sub_82456D90, table, name).u32();
}

uint32_t ResolveOrdinary(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t name) {
  if (!Constructed(base, target)) return 0;
  uint32_t table = PropertyTable(ctx, base, target);
  for (uint32_t i = 0; table != 0 && i < kMaxChainLinks; ++i) {
    const uint32_t value = Lookup(ctx, base, table, name);
    if (value != 0) return value;
    const uint32_t next = LoadU32(base, table + kPrototypeLinkValue.offset);
    if (next == 0) break;
    table = PropertyTable(ctx, base, next);
  }
  const uint32_t registry =
      Lookup(ctx, base, LoadU32(base, kServiceRegistryObject) + kMemberTable, name);
  if (registry != 0) return registry;
  return Lookup(ctx, base, LoadU32(base, kGlobalObject) + kMemberTable, name);
}

uint32_t CurrentObjectRule(PPCContext& ctx, uint8_t* base, uint32_t self) {
  const uint32_t current = StackTop(base, kFourthStackDepth, kFourthStackEntries);
  if (current == self) return self;
  const uint32_t top = StackTop(base, kSecondStackDepth, kSecondStackEntries);
  if (top != 0 && Constructed(base, top)) {
    if (top == current) return current;
    if (OnChainOf(ctx, base, current, top)) return top;
  }
  if (OnChainOf(ctx, base, current, self)) return self;
  return current;
}

uint32_t RootRule(PPCContext& ctx, uint8_t* base, uint32_t target) {
  if (IsDisplayObject(base, target)) return TopOfParents(base, target);
  const uint32_t record = LoadU32(base, kCurrentClipRecord);
  const uint32_t clip = record == 0 ? 0 : LoadU32(base, record + kRecordClip);
  if (clip != 0 && IsDisplayObject(base, clip)) return TopOfParents(base, clip);
  return Call(ctx, base, sub_82427818, 0).u32();
}

uint32_t PrototypeParentRule(PPCContext& ctx, uint8_t* base, uint32_t self) {
  const uint32_t undefined = LoadU32(base, kUndefinedValueWord);
  const uint32_t current = StackTop(base, kFourthStackDepth, kFourthStackEntries);
  if (current == 0) return undefined;
  const uint32_t up = PrototypeOf(ctx, base, current);
  if (up == 0) return undefined;
  if (current != self && Call(ctx, base, sub_8242E100, current).u32() != 0 &&
      !IsDisplayObject(base, current)) {
    if (!IsKind(base, current, kPlainObjectKind)) return up;
    if ((LoadU32(base, current + kScriptObjectFlags) & kScriptObjectFlagBit) == 0) return up;
    const uint32_t table = PropertyTable(ctx, base, up);
    return table == 0 ? up : LoadU32(base, table + kPrototypeLinkValue.offset);
  }
  if (IsKind(base, current, kPrototypeObjectKind)) return up;
  if (IsKind(base, up, kPrototypeObjectKind) && LoadU32(base, up + kPrototypeObjectLink) != 0) {
    const uint32_t top = StackTop(base, kSecondStackDepth, kSecondStackEntries);
    if (top != current) return up;
    if (IsDisplayObject(base, current)) {
      if (LoadU32(base, current + kClipFlags) & kClipPropertyBit) return up;
      return PrototypeOf(ctx, base, up);
    }
    if (IsKind(base, current, kPlainObjectKind)) {
      if (CallVirtualSlot(ctx, base, current, kScriptObjectSlot5).u32() == 0) return up;
      return PrototypeOf(ctx, base, up);
    }
    return up;
  }
  const uint32_t above = PrototypeOf(ctx, base, up);
  return above == 0 ? undefined : above;
}

}  // namespace

// Resolve an identifier: r3 = the object the code runs in, r4 = name ref, r5 = target or 0.
PPC_FUNC_IMPL(__imp__sub_8242FC90) {
  const uint32_t self = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const uint32_t target = ctx.r5.u32 != 0 ? ctx.r5.u32 : self;
  const strings::Str text = strings::StringOf(base, strings::Ref(name));
  const uint32_t entry =
      Call(ctx, base, sub_8242C510, strings::TextOf(text), strings::LengthOf(base, text)).u32();
  if (entry == 0) {
    ctx.r3.u64 = ResolveOrdinary(ctx, base, target, name);
    return;
  }
  const uint32_t code = LoadU32(base, entry + kSpecialCode);
  uint32_t result = 0;
  switch (code) {
    case 1:
      result = 0;
      break;
    case 2:
      result = CurrentObjectRule(ctx, base, self);
      break;
    case 3:
      result = RootRule(ctx, base, target);
      break;
    case 4:
      result = LoadU32(base, kSingletonObject24);
      break;
    case 5:
      result = LoadU32(base, kSingletonObject23);
      break;
    case 16:
      result = IsDisplayObject(base, target) ? LoadU32(base, target + kClipParent) : 0;
      break;
    case 17:
      result = LoadU32(base, kNullValueWord);
      break;
    case 18:
      result = PrototypeParentRule(ctx, base, self);
      break;
    case 19:
      result = LoadU32(base, kGlobalObject);
      break;
    case 20:
      result = LoadU32(base, kUndefinedValueWord);
      break;
    case 36:
      result = LoadU32(base, kEmptyStringValue);
      break;
    case 37:
      result = LoadU32(base, kSingletonObject39);
      break;
    default:
      if ((code >= 6 && code <= 15) || (code >= 21 && code <= 35)) {
        // The name is at least three bytes long; its number starts after the sixth byte.
        const uint32_t length = strings::LengthOf(base, text);
        const int32_t depth =
            length <= kLevelDigitsOffset
                ? 0
                : Call(ctx, base, sub_825A0FC8, strings::TextOf(text) + kLevelDigitsOffset, 0, 10)
                      .s32();
        result = Call(ctx, base, sub_82427818, depth).u32();
      }
      break;
  }
  ctx.r3.u64 = result;
}
