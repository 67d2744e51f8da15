// Object classes whose code lies in the runtime core: the display object of every clip, the
// keyed object (a string-keyed table with one counted link), the base object's initialisation
// and deleting destructor, and the end of life of string values, which are recycled.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/movie_object.h"
#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kDisplayObjectClass = 0x82054238;
constexpr uint32_t kKeyedObjectClass = 0x82054274;
constexpr uint32_t kImageOne = 0x82000B34;
constexpr uint32_t kImageZero = 0x82000B30;
constexpr uint32_t kKeyedObjectKind = 20;
constexpr uint32_t kKeyedObjectSize = 32;
constexpr uint32_t kKeyedObjectLink = 28;
constexpr uint32_t kKeyedTableSize = 4;
constexpr uint32_t kLevelClipTestKind = 18;
constexpr uint32_t kKeptHeaderBits = 0x98000000;  // bits 31, 28 and 27
constexpr uint32_t kPropertyBit = 1u << 14;
constexpr uint32_t kShortStringRoom = 33;  // texts with more room are dropped when recycled
constexpr uint32_t kElementSize = 8;

uint32_t Header(const uint8_t* base, uint32_t object) { return LoadU32(base, object + 4); }

// Class table of the base object and a header of the given kind, constructed, nothing queued.
void InitialiseBase(uint8_t* base, uint32_t object, uint32_t kind) {
  StoreU32(base, object, kBaseObjectClass);
  StoreU32(base, object + 4,
           (Header(base, object) & kKeptHeaderBits) | (kind & kKindMask) | kConstructedBit);
}

void BuildKeyedObject(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t link,
                      int32_t buckets) {
  ConstructHeader(base, object, kKeyedObjectKind, kBaseObjectClass);
  StoreU32(base, object + 4, Header(base, object) & ~kPermanentBit);
  StoreU32(base, object, kObjectBuildingClass);
  Call(ctx, base, sub_82455AA0, object + kMemberTable, buckets);
  StoreU32(base, object + kKeyedObjectLink, link);
  StoreU32(base, object, kKeyedObjectClass);
  if (link != 0) builtins::AddRef(ctx, base, link);
  ctx.r3.u64 = object;
}

}  // namespace

// Construct a display object: r3 = block, r4 = kind, r5 = playback record, r6 = parent.
PPC_FUNC_IMPL(__imp__sub_82429CE8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t kind = ctx.r4.u32;
  const uint32_t playback = ctx.r5.u32;
  const uint32_t parent = ctx.r6.u32;
  InitialiseBase(base, object, kind);
  StoreU32(base, object, kDisplayObjectClass);
  strings::StoreEmpty(base, strings::Ref(object + kClipName));
  const float one = LoadF32(base, kImageOne);
  const float zero = LoadF32(base, kImageZero);
  const float matrix[6] = {one, zero, zero, one, zero, zero};
  for (uint32_t i = 0; i < 6; ++i) StoreF32(base, object + kClipMatrix + 4 * i, matrix[i]);
  for (uint32_t i = 0; i < 4; ++i) {
    StoreF32(base, object + kClipColour + 4 * i, one);
    StoreF32(base, object + kClipColour + 16 + 4 * i, zero);
  }
  StoreU32(base, object + kClipTimeline, playback);
  StoreU32(base, object + kClipParent, parent);
  if (parent != 0) builtins::AddRef(ctx, base, parent);
  const uint32_t header = Header(base, object);
  StoreU32(base, object + 4,
           (header & ~(kRootCountMask | kDeferredReleaseBit)) | (1u << kRootCountShift));
  uint32_t flags = LoadU32(base, object + kClipFlags) & ~0xF000u;
  flags &= 0xFFFFu;
  StoreU32(base, object + kClipFlags, flags);
  StoreU32(base, object + kClipDepthWord, LoadU32(base, object + kClipDepthWord) | 0x7FFEu);
  StoreU32(base, object + kClipLastWord, 0);
  StoreU32(base, object + kClipFlags, (flags | (1u << 11)) & ~(1u << 10));
  ctx.r3.u64 = object;
}

// Display object deleting destructor: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_82429E38) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  Call(ctx, base, sub_8247C408, object);
  if (flags & 1) {
    Call(ctx, base, sub_8242B398, LoadU32(base, kObjectHeapWord), object, kDisplayObjectSize);
  }
  ctx.r3.u64 = object;
}

// The bit-14 property of a display object: set (r4 non-zero) or clear, and read.
PPC_FUNC_IMPL(__imp__sub_82429E08) {
  const uint32_t at = ctx.r3.u32 + kClipFlags;
  const uint32_t flags = LoadU32(base, at) & ~kPropertyBit;
  StoreU32(base, at, ctx.r4.u32 != 0 ? flags | kPropertyBit : flags);
}
PPC_FUNC_IMPL(__imp__sub_82429E28) {
  ctx.r3.u64 = (LoadU32(base, ctx.r3.u32 + kClipFlags) & kPropertyBit) != 0 ? 1 : 0;
}

// Kind-18 test: r3 = object, r4 = byte flag; a constructed object passes without the flag.
PPC_FUNC_IMPL(__imp__sub_82429548) {
  const uint32_t header = Header(base, ctx.r3.u32);
  const bool flag = (ctx.r4.u32 & 0xFF) != 0;
  ctx.r3.u64 =
      (header & kKindMask) == kLevelClipTestKind && (flag || (header & kConstructedBit) != 0) ? 1
                                                                                              : 0;
}

// Construct a keyed object: r3 = block, r4 = link; with 4 buckets, or r5 buckets.
PPC_FUNC_IMPL(__imp__sub_82429E98) {
  BuildKeyedObject(ctx, base, ctx.r3.u32, ctx.r4.u32, kKeyedTableSize);
}
PPC_FUNC_IMPL(__imp__sub_8242A0D0) {
  BuildKeyedObject(ctx, base, ctx.r3.u32, ctx.r4.u32, static_cast<int32_t>(ctx.r5.u32));
}

// Keyed object deleting destructor: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_8242A058) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, kKeyedObjectClass);
  Call(ctx, base, sub_82455AF0, object + kMemberTable);
  StoreU32(base, object, kBaseObjectClass);
  if (flags & 1) {
    Call(ctx, base, sub_8242B398, LoadU32(base, kObjectHeapWord), object, kKeyedObjectSize);
  }
  ctx.r3.u64 = object;
}

// Keyed object release of contents: the link dropped (the word kept), the table emptied.
PPC_FUNC_IMPL(__imp__sub_82429F88) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t link = LoadU32(base, object + kKeyedObjectLink);
  if (link != 0) builtins::DropRef(ctx, base, link);
  Call(ctx, base, sub_8242E4C0, object);
}

// Keyed object marking: the link once, then the table.
PPC_FUNC_IMPL(__imp__sub_82429FD8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t link = LoadU32(base, object + kKeyedObjectLink);
  if (link != 0 && (Header(base, link) & kReachedBit) == 0) {
    StoreU32(base, link + 4, Header(base, link) | kReachedBit);
    CallVirtualSlot(ctx, base, link, kSlotMarkChildren);
  }
  Call(ctx, base, sub_8242E4B0, object);
}

// The base operations a table-owning object's release and marking go through.
PPC_FUNC_IMPL(__imp__sub_8242E4C0) { Call(ctx, base, sub_82455BD0, ctx.r3.u32 + kMemberTable); }
PPC_FUNC_IMPL(__imp__sub_8242E4B0) {
  const uint32_t object = ctx.r3.u32;
  Call(ctx, base, sub_82456A40, object + kMemberTable, object);
}

// Base object initialisation with a kind: r3 = object, r4 = kind.
PPC_FUNC_IMPL(__imp__sub_82429640) { InitialiseBase(base, ctx.r3.u32, ctx.r4.u32); }

// Base object deleting destructor: r3 = object, r4 = flags (bit 1 the counted array form).
PPC_FUNC_IMPL(__imp__sub_82429490) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  uint32_t block = object;
  if (flags & 2) {
    block = object - 4;
    for (uint32_t i = LoadU32(base, block); i-- > 0;) {
      StoreU32(base, object + kElementSize * i, kBaseObjectClass);
    }
  } else {
    StoreU32(base, object, kBaseObjectClass);
  }
  if (flags & 1) Call(ctx, base, sub_8259EFD8, block);
  ctx.r3.u64 = block;
}

// Destructor of the table-owning class 0x8202DFA4: the table torn down, nothing freed.
PPC_FUNC_IMPL(__imp__sub_824295A8) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, kPlainObjectClass);
  Call(ctx, base, sub_82455AF0, object + kMemberTable);
  StoreU32(base, object, kBaseObjectClass);
}

// StringValue end of life: onto the free list; a text with more than 33 bytes of room is
// dropped, a shorter one stays for the next use.
PPC_FUNC_IMPL(__imp__sub_82429820) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object + kStringValuePoolLink, LoadU32(base, kStringValuePool));
  StoreU32(base, kStringValuePool, object);
  const uint32_t word = object + kStringValueString;
  if (Call(ctx, base, sub_82434130, word, kShortStringRoom).u32() != 0) {
    strings::Release(ctx, base, strings::StringOf(base, strings::Ref(word)));
    strings::StoreEmpty(base, strings::Ref(word));
  }
}
