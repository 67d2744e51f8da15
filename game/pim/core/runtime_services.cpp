// The runtime's tear-down entries and small services: the built-in release steps in their fixed
// order, the shut-down of both heaps, size-prefixed blocks, text to number, the kind number and
// kind text of a value, publishing a front-end service, event playback start and global words.
#include "game/pim/core/string_core.h"
#include "game/pim/movie_heap.h"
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

constexpr uint32_t kKindFormat = 0x82054200;  // formats one signed integer
constexpr uint32_t kVariableSizeKind = 37;    // carries its size at +12
constexpr uint32_t kVariableSizeField = 12;
constexpr uint32_t kGameDataWord = 0x826A1E80;
constexpr uint32_t kStageScriptWord = 36;  // MovieStage +36
constexpr uint32_t kServiceMemberTable = 8;
constexpr uint32_t kServiceNameSlot = 60;  // class-table byte offsets
constexpr uint32_t kServiceAttachSlot = 64;
constexpr uint32_t kSizeWord = 4;

// The kind code as a signed 7-bit number.
int32_t KindOf(const uint8_t* base, uint32_t value) {
  const uint32_t kind = LoadU32(base, value + 4) & kKindMask;
  return static_cast<int32_t>(kind << 25) >> 25;
}

}  // namespace

// Built-in tear-down: each group of built-in objects released, in this order.
PPC_FUNC_IMPL(__imp__sub_82426CA8) {
  Call(ctx, base, sub_82450330);
  Call(ctx, base, sub_82475FC8);
  Call(ctx, base, sub_82462C98);
  Call(ctx, base, sub_82462F90);
  Call(ctx, base, sub_824630F8);
  Call(ctx, base, sub_824749D8);
  Call(ctx, base, sub_824749D0);
  Call(ctx, base, sub_82474970);
  Call(ctx, base, sub_8246BE20);
  Call(ctx, base, sub_824313C8);
  Call(ctx, base, sub_824633C0);
}

// Shut-down: walk the object heap's live blocks, then destroy both heaps and their records.
PPC_FUNC_IMPL(__imp__sub_824276D8) {
  const uint32_t objects = LoadU32(base, kObjectHeapWord);
  if (kLiveCount.Load(base, GuestRef<MovieHeap>(objects)) != 0 ||
      Call(ctx, base, sub_8242B9E0, objects).u32() != 0) {
    for (uint32_t x = Call(ctx, base, sub_8242B650, objects).u32(); x != 0;) {
      x = Call(ctx, base, sub_8242B418, objects, x).u32();
    }
  }
  const uint32_t general = LoadU32(base, kGeneralHeapWord);
  if (general != 0) {
    Call(ctx, base, sub_8242B960, general);
    Call(ctx, base, sub_8242B810, general, kMovieHeapSize);
  }
  const uint32_t object_heap = LoadU32(base, kObjectHeapWord);
  if (object_heap != 0) {
    Call(ctx, base, sub_8242B960, object_heap);
    CallAddress(ctx, base, LoadU32(base, kHostReleaseSized), object_heap, kMovieHeapSize);
  }
}

// Size-prefixed block: the size in the first word, the caller's bytes after it. A heap without
// a block answers 0: nothing is written and the caller sees no block.
PPC_FUNC_IMPL(__imp__sub_82427420) {
  const uint32_t size = ctx.r3.u32;
  const uint32_t block =
      Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), size + kSizeWord).u32();
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, block, size);
  ctx.r3.u64 = block + kSizeWord;
}

PPC_FUNC_IMPL(__imp__sub_82427468) {
  const uint32_t block = ctx.r3.u32 - kSizeWord;
  Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), block,
       LoadU32(base, block) + kSizeWord);
}

// Text to number, rounded to single precision.
PPC_FUNC_IMPL(__imp__sub_82427108) {
  ctx.f1.f64 = static_cast<float>(Call(ctx, base, sub_8259E150, ctx.r3.u32).f64());
}

// Kind text: the kind code formatted into the shared buffer.
PPC_FUNC_IMPL(__imp__sub_824273A0) {
  const int32_t kind = KindOf(base, ctx.r3.u32);
  Call(ctx, base, sub_8259D1B0, kKindTextBuffer, kKindFormat, kind);
  ctx.r3.u64 = kKindTextBuffer;
}

// Kind number: the size table's byte, or the word at +12 for kind 37.
PPC_FUNC_IMPL(__imp__sub_824273F0) {
  const uint32_t value = ctx.r3.u32;
  const int32_t kind = KindOf(base, value);
  ctx.r3.u64 = kind == static_cast<int32_t>(kVariableSizeKind)
                   ? LoadU32(base, value + kVariableSizeField)
                   : LoadU8(base, kObjectSizeTable + static_cast<uint32_t>(kind));
}

// Clear words +0 to +28 of a record.
PPC_FUNC_IMPL(__imp__sub_82427350) {
  for (uint32_t i = 0; i < 32; i += 4) StoreU32(base, ctx.r3.u32 + i, 0);
}
PPC_FUNC_IMPL(__imp__sub_82427378) {
  for (uint32_t i = 0; i < 32; i += 4) StoreU32(base, ctx.r3.u32 + i, 0);
}

// Publish a service under its own name in the service registry's member table.
PPC_FUNC_IMPL(__imp__sub_824271A0) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t name = ppc::CallVirtualOffset(ctx, base, service, kServiceNameSlot).u32();
  ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t word = frame.local();
  Call(ctx, base, sub_82434768, word, name);
  ppc::CallVirtualOffset(ctx, base, service, kServiceAttachSlot);
  Call(ctx, base, sub_82456ED8, LoadU32(base, kServiceRegistryObject) + kServiceMemberTable, word,
       service);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(word)));
}

// Start event playback: r3 = stream, r4 = length.
PPC_FUNC_IMPL(__imp__sub_824270D8) {
  StoreU32(base, kEventPlayback, ctx.r3.u32);
  StoreU32(base, kEventPlayback + 4, ctx.r3.u32);
  StoreU32(base, kEventPlayback + 8, ctx.r4.u32);
  StoreU32(base, kEventPlayback + 16, 0);
}

// Clear the stage's word +36 unless an event playback runs.
PPC_FUNC_IMPL(__imp__sub_82427168) {
  const uint32_t stage = LoadU32(base, kMovieStage);
  if (LoadU32(base, kEventPlayback) == 0 && stage != 0) StoreU32(base, stage + kStageScriptWord, 0);
}

PPC_FUNC_IMPL(__imp__sub_824270F8) { StoreU32(base, kFrontEndWord, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82427150) {
  if (ctx.r3.u32 != 0) StoreU32(base, kFrontEndNonZeroWord, ctx.r3.u32);
}
PPC_FUNC_IMPL(__imp__sub_82427248) { StoreU32(base, kGameDataWord, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82427258) { StoreU8(base, kCollectionRequest, 1); }
PPC_FUNC_IMPL(__imp__sub_82427268) { StoreU32(base, kScriptVersion, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82427278) { ctx.r3.u64 = LoadU32(base, kScriptVersion); }
PPC_FUNC_IMPL(__imp__sub_82427290) { StoreU8(base, ctx.r3.u32, 0); }
PPC_FUNC_IMPL(__imp__sub_82426CF8) { ctx.r3.u64 = 1; }
PPC_FUNC_IMPL(__imp__sub_82427198) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_82426CF0) {}
PPC_FUNC_IMPL(__imp__sub_82427028) {}
PPC_FUNC_IMPL(__imp__sub_824270B8) {}
PPC_FUNC_IMPL(__imp__sub_82427148) {}
PPC_FUNC_IMPL(__imp__sub_82427288) {}
