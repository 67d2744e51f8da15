// Member-holding objects: the prototype chain test, the members named by the image's fixed texts,
// the constructors of the built-in object classes, their destroy bodies and slots, and the
// wrapper object's member lookup that delegates to its wrapped value.
#include <cstring>

#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

// Fixed member names of the image, 16 bytes apart.
constexpr uint32_t kFixedNameA = 0x82054DBC;
constexpr uint32_t kFixedNameB = 0x82054DCC;
constexpr uint32_t kFixedNameC = 0x82054DDC;
constexpr uint32_t kFixedNameD = 0x82054DEC;
constexpr uint32_t kFallbackMember = 0x82D398E8;  // the native answered for fixed name A

constexpr uint32_t kWrapperClass = 0x82054B14;
constexpr uint32_t kEmbeddedRecordClass = 0x820542B0;
constexpr uint32_t kBuiltin29And30Class = 0x82054B50;
constexpr uint32_t kBuiltin32Class = 0x82054B8C;
constexpr uint32_t kBuiltin35Class = 0x82054C04;
constexpr uint32_t kTextPairClass = 0x82054C40;
constexpr uint32_t kTextPairDefault = 0x82053D00;
constexpr int32_t kDefaultTableSize = 8;

uint8_t InterfaceCount(const uint8_t* base, uint32_t object) {
  return LoadU8(base, object + kObjectFlags);
}

// Gets the member named by a C text from an object's table.
uint32_t GetNamed(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name) {
  TempString key(ctx, base, name);
  return Call(ctx, base, sub_82456D90, object + kMemberTable, key.slot()).u32();
}

// Plain destroy body: the member table's keys and storage, then the base class.
void PlainBody(PPCContext& ctx, uint8_t* base, uint32_t object) {
  StoreU32(base, object, kPlainObjectClass);
  Call(ctx, base, sub_82455AF0, object + kMemberTable);
  StoreU32(base, object, kBaseObjectClass);
}

// A destroy slot: the body, then the object's memory back with flag bit 0.
template <typename Body>
void DestroySlot(PPCContext& ctx, uint8_t* base, uint32_t size, Body body) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  body(object);
  if (flags & 1) Call(ctx, base, sub_8242B398, ObjectHeap(base), object, size);
  ctx.r3.u64 = object;
}

}  // namespace

// Prototype chain test: r3 = object, r4 = prototype; 1 when the prototype is on the object's
// chain of prototype links or among the first entries of its interface list.
PPC_FUNC_IMPL(__imp__sub_824573F0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t prototype = ctx.r4.u32;
  uint32_t link = LoadU32(base, object + kMemberTable + kPrototypeLinkValue.offset);
  while (link != 0) {
    if (link == prototype) {
      ctx.r3.u64 = 1;
      return;
    }
    if (!CallVirtualSlot(ctx, base, link, kSlotHasMemberTable).boolean()) break;
    const uint32_t table = CallVirtualSlot(ctx, base, link, kSlotGetPropertyTable).u32();
    link = LoadU32(base, table + kPrototypeLinkValue.offset);
  }
  const uint8_t count = InterfaceCount(base, object);
  bool listed = false;
  if (count != 0) {
    const uint32_t list = GetNamed(ctx, base, object, kFixedNameD);
    // The interface list is expected whenever the count is set; without it nothing matches.
    const uint32_t elements = list == 0 ? 0 : kArrayElements.Load(base, GuestRef<MovieArray>(list));
    for (uint32_t k = 0; elements != 0 && k < count && !listed; ++k) {
      listed = LoadU32(base, elements + 4 * k) == prototype;
    }
  }
  ctx.r3.u64 = listed ? 1 : 0;
}

// Bind fixed name B: r3 = object, r4 = value (0 removes), r5 = count byte stored at +28.
PPC_FUNC_IMPL(__imp__sub_824572C8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint8_t count = ctx.r5.u8;
  TempString key(ctx, base, kFixedNameB);
  Call(ctx, base, sub_82456ED8, object + kMemberTable, key.slot(), value);
  StoreU8(base, object + kObjectFlags, count);
}

// Read fixed name C: r3 = object, r4 = word receiving the count byte; the member or 0.
PPC_FUNC_IMPL(__imp__sub_82457340) {
  const uint32_t object = ctx.r3.u32;
  const uint8_t count = InterfaceCount(base, object);
  StoreU32(base, ctx.r4.u32, count);
  ctx.r3.u64 = count == 0 ? 0 : GetNamed(ctx, base, object, kFixedNameC);
}

// Fallback member lookup: r5 = key slot; fixed name A answers the runtime's native, else 0.
PPC_FUNC_IMPL(__imp__sub_82457260) {
  const strings::Str key = strings::StringOf(base, strings::Ref(ctx.r5.u32));
  const bool same = CompareTexts(base, key + kStringText, kFixedNameA) == 0;
  ctx.r3.u64 = same ? LoadU32(base, kFallbackMember) : 0;
}

// Wrapper object (kind 42): r3 = object, r4 = wrapped value (one reference taken).
PPC_FUNC_IMPL(__imp__sub_8244F308) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  BuildObjectPrefix(ctx, base, object, 42, kDefaultTableSize, kWrapperClass);
  AddRef(ctx, base, value);
  StoreU32(base, object + 32, value);
  ctx.r3.u64 = object;
}

// Object with an embedded 32-byte record (kind 36): r3 = object; r4-r10, f1 and six stack words
// go on unchanged to the record's initialiser.
PPC_FUNC_IMPL(__imp__sub_8244F528) {
  constexpr uint32_t kStackWords = 6;
  const uint32_t object = ctx.r3.u32;
  uint64_t args[7];
  for (int k = 0; k < 7; ++k) args[k] = ctx.gpr(4 + k).u64;
  const double number = ctx.f1.f64;
  uint64_t stack[kStackWords];
  for (uint32_t k = 0; k < kStackWords; ++k) {
    stack[k] = LoadU64(base, ctx.r1.u32 + ppc::GuestStackFrame::kHeaderSize + 8 * k);
  }
  BuildObjectPrefix(ctx, base, object, 36, kDefaultTableSize, kPlainObjectClass);
  {
    ppc::GuestStackFrame frame(ctx, base, 0, kStackWords);
    for (uint32_t k = 0; k < kStackWords; ++k) StoreU64(base, frame.outgoing_arg(9 + k), stack[k]);
    ctx.r3.u64 = object + 32;
    for (int k = 0; k < 7; ++k) ctx.gpr(4 + k).u64 = args[k];
    ctx.f1.f64 = number;
    sub_8244EE18(ctx, base);
  }
  StoreU32(base, object, kEmbeddedRecordClass);
  ctx.r3.u64 = object;
}

// Built-in objects of kinds 29, 30 and 32 (r3 = object; nothing else is read), and of kind 35
// with a cleared word at +32.
PPC_FUNC_IMPL(__imp__sub_8244F670) {
  const uint32_t object = ctx.r3.u32;
  BuildObjectPrefix(ctx, base, object, 29, kDefaultTableSize, kBuiltin29And30Class);
  ctx.r3.u64 = object;
}
PPC_FUNC_IMPL(__imp__sub_8244F748) {
  const uint32_t object = ctx.r3.u32;
  BuildObjectPrefix(ctx, base, object, 30, kDefaultTableSize, kBuiltin29And30Class);
  ctx.r3.u64 = object;
}
PPC_FUNC_IMPL(__imp__sub_8244F8E8) {
  const uint32_t object = ctx.r3.u32;
  BuildObjectPrefix(ctx, base, object, 32, kDefaultTableSize, kBuiltin32Class);
  ctx.r3.u64 = object;
}
PPC_FUNC_IMPL(__imp__sub_8244FA80) {
  const uint32_t object = ctx.r3.u32;
  BuildObjectPrefix(ctx, base, object, 35, kDefaultTableSize, kBuiltin35Class);
  StoreU32(base, object + 32, 0);
  ctx.r3.u64 = object;
}

// Text pair object (kind 41) with both strings made from the image's default text.
PPC_FUNC_IMPL(__imp__sub_8244FBB8) {
  const uint32_t object = ctx.r3.u32;
  BuildObjectPrefix(ctx, base, object, 41, kDefaultTableSize, kTextPairClass);
  Call(ctx, base, sub_82434768, object + 32, kTextPairDefault);
  Call(ctx, base, sub_82434768, object + 36, kTextPairDefault);
  ctx.r3.u64 = object;
}

// Text pair object whose first string is a by-value argument: r3 = object, r4 = string slot whose
// reference the constructor consumes.
PPC_FUNC_IMPL(__imp__sub_8244FD18) {
  const uint32_t object = ctx.r3.u32;
  const strings::Ref given(ctx.r4.u32);
  BuildObjectPrefix(ctx, base, object, 41, kDefaultTableSize, kTextPairClass);
  const strings::Str s = strings::StringOf(base, given);
  StoreU32(base, object + 32, s.address());
  strings::Raise(base, s);
  Call(ctx, base, sub_82434768, object + 36, kTextPairDefault);
  strings::Release(ctx, base, strings::StringOf(base, given));
  ctx.r3.u64 = object;
}

// Plain destroy body: r3 = object.
PPC_FUNC_IMPL(__imp__sub_82450FA0) { PlainBody(ctx, base, ctx.r3.u32); }

// Wrapper destroy body: drops the wrapped value, then the plain body.
PPC_FUNC_IMPL(__imp__sub_8244F450) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, kWrapperClass);
  const uint32_t value = LoadU32(base, object + 32);
  if (value != 0) DropRef(ctx, base, value);
  StoreU32(base, object + 32, 0);
  Call(ctx, base, sub_82450FA0, object);
}

// Destroy slots: r3 = object, r4 = flags (bit 0: give the memory back).
PPC_FUNC_IMPL(__imp__sub_8244F4C8) {
  DestroySlot(ctx, base, 36, [&](uint32_t o) { Call(ctx, base, sub_8244F450, o); });
}
PPC_FUNC_IMPL(__imp__sub_8244F9C0) {
  DestroySlot(ctx, base, 32, [&](uint32_t o) { Call(ctx, base, sub_82474978, o); });
}
PPC_FUNC_IMPL(__imp__sub_8244FA20) {
  DestroySlot(ctx, base, 32, [&](uint32_t o) { Call(ctx, base, sub_824749C0, o); });
}
PPC_FUNC_IMPL(__imp__sub_8244FB58) {
  DestroySlot(ctx, base, 36, [&](uint32_t o) { Call(ctx, base, sub_824635C8, o); });
}
PPC_FUNC_IMPL(__imp__sub_8244FCB8) {
  DestroySlot(ctx, base, 40, [&](uint32_t o) { Call(ctx, base, sub_82463740, o); });
}
PPC_FUNC_IMPL(__imp__sub_82452B40) {
  DestroySlot(ctx, base, kMovieArraySize, [&](uint32_t o) { PlainBody(ctx, base, o); });
}

// Plain object destroy slot; flag bit 1 destroys a counted run of plain objects (the count in the
// word before the first), last first, giving no memory back and answering the count's address.
PPC_FUNC_IMPL(__imp__sub_8244F820) {
  const uint32_t object = ctx.r3.u32;
  if (ctx.r4.u32 & 2) {
    const uint32_t count = LoadU32(base, object - 4);
    for (uint32_t i = count; i-- > 0;) PlainBody(ctx, base, object + kMovieObjectSize * i);
    ctx.r3.u64 = object - 4;
    return;
  }
  DestroySlot(ctx, base, kMovieObjectSize, [&](uint32_t o) { PlainBody(ctx, base, o); });
}

// Destroy slot of 12-byte values whose class adds nothing: the base class, and with flag bit 0
// the block back to the general heap.
PPC_FUNC_IMPL(__imp__sub_8244F2B0) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, kBaseObjectClass);
  if (ctx.r4.u32 & 1) Call(ctx, base, sub_8242BCD0, GeneralHeap(base), object, kValueObjectSize);
  ctx.r3.u64 = object;
}

// Wrapper member lookup: r3 = wrapper, r4 = requesting object, r5 = name slot. The wrapped
// value's member, else the fallback lookup.
PPC_FUNC_IMPL(__imp__sub_8244F400) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t requester = ctx.r4.u32;
  const uint32_t name = ctx.r5.u32;
  const uint32_t found =
      CallVirtualSlot(ctx, base, LoadU32(base, object + 32), kSlotMemberLookup, requester, name)
          .u32();
  ctx.r3.u64 = found != 0 ? found : Call(ctx, base, sub_82457260, object, requester, name).r3;
}
