// Script function objects: construction on a target with the owning clip and the captured
// activation of the running call, copies for another target, the definition accessors, tracing,
// the release of their references and destruction.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

uint32_t Definition(const uint8_t* base, uint32_t function) {
  return LoadU32(base, function + kFunctionDefinition);
}

// Replaces the word at `at` with `value`, the new value raised before the old one is dropped.
void StoreCounted(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t value) {
  if (value != 0) AddRef(ctx, base, value);
  const uint32_t old = LoadU32(base, at);
  if (old != 0) DropRef(ctx, base, old);
  StoreU32(base, at, value);
}

// The clip a function on `target` belongs to: the nearest movie root at or above a clip target,
// the root clip otherwise.
uint32_t OwningClip(PPCContext& ctx, uint8_t* base, uint32_t target) {
  if (IsClip(base, target)) return Call(ctx, base, sub_8247B2A8, target).u32();
  return Call(ctx, base, sub_82427818, 0u).u32();
}

// Steps shared by both constructors: the object prefix with its member table, the target, the
// cleared fields.
void BuildFunction(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t kind,
                   uint32_t target) {
  Call(ctx, base, sub_821ACCF8, object, kind);
  StoreU32(base, object, kObjectBuildingClass);
  Call(ctx, base, sub_82455AA0, object + kMemberTable, kFunctionTableSize);
  StoreU32(base, object + kFunctionTarget, target);
  StoreU32(base, object, kMovieFunctionClass);
  StoreU8(base, object + kObjectFlags, 0);
  StoreU16(base, object + kActivationSizeHint, 0);
  StoreU32(base, object + kObjectFlags, LoadU32(base, object + kObjectFlags) & ~kObjectFlagBits);
  StoreU32(base, object + kFunctionClip, 0);
}

// The owning clip with its reference and use, and the target's reference.
void BindClip(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t target) {
  const uint32_t clip = OwningClip(ctx, base, target);
  StoreU32(base, object + kFunctionClip, clip);
  AddRef(ctx, base, target);
  AddRef(ctx, base, clip);
  StoreU16(base, clip + kClipUseCount,
           static_cast<uint16_t>(LoadU16(base, clip + kClipUseCount) + 1));
}

// The copy of a kind-43 or kind-44 function for another target, with its class and definition.
void CopyWithDefinition(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t kind,
                        uint32_t class_table, uint32_t source, uint32_t target) {
  Call(ctx, base, sub_8245EC30, object, kind, source, target);
  StoreU32(base, object, class_table);
  StoreU32(base, object + kFunctionDefinition, Definition(base, source));
  ctx.r3.u64 = object;
}

// A 52-byte clone for another target, or 0 when the object heap has no block.
void Clone(PPCContext& ctx, uint8_t* base, PPCFunc* copy) {
  const uint32_t source = ctx.r3.u32;
  const uint32_t target = ctx.r4.u32;
  const uint32_t block =
      Call(ctx, base, sub_8242B338, ObjectHeap(base), kDefinitionFunctionSize).u32();
  ctx.r3.u64 = block == 0 ? 0 : Call(ctx, base, copy, block, source, target).u32();
}

// The body every destroy method shares: the member table's keys and storage go back.
void DestroyBody(PPCContext& ctx, uint8_t* base, uint32_t object) {
  StoreU32(base, object, kPlainObjectClass);
  Call(ctx, base, sub_82455AF0, object + kMemberTable);
  StoreU32(base, object, kBaseObjectClass);
}

void Destroy(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  DestroyBody(ctx, base, object);
  if (flags & 1) Call(ctx, base, sub_8242B398, ObjectHeap(base), object, size);
  ctx.r3.u64 = object;
}

void WritePair(uint8_t* base, uint32_t result, uint32_t from) {
  StoreU32(base, result, LoadU32(base, from));
  StoreU32(base, result + 4, LoadU32(base, from + 4));
}

}  // namespace

// Construct: r3 = object, r4 = kind, r5 = enclosing function or 0, r6 = target, r7 = whether a
// prototype object is made.
PPC_FUNC_IMPL(__imp__sub_8245EA00) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t kind = ctx.r4.u32;
  const uint32_t enclosing = ctx.r5.u32;
  const uint32_t target = ctx.r6.u32;
  const uint8_t make_prototype = ctx.r7.u8;
  BuildFunction(ctx, base, object, kind, target);
  StoreU32(base, object + kFunctionActivation, 0);
  if (enclosing != 0) {
    CallVirtualSlot(ctx, base, enclosing, kSlotEnsureActivation);
    const uint32_t activation = LoadU32(base, kMovieActivationWord);
    StoreU32(base, object + kFunctionActivation, activation);
    if (activation != 0) AddRef(ctx, base, activation);
  }
  BindClip(ctx, base, object, target);
  if (make_prototype != 0) {
    // Without a block there is no prototype object to ask for its table: the function keeps
    // none instead of reaching into a null object.
    const uint32_t block =
        Call(ctx, base, sub_8242B338, ObjectHeap(base), kPrototypeObjectSize).u32();
    if (block != 0) {
      const uint32_t prototype = Call(ctx, base, sub_82430500, block).u32();
      StoreCounted(ctx, base, object + kPrototypeField, prototype);
      const uint32_t table = CallVirtualSlot(ctx, base, prototype, kSlotGetPropertyTable).u32();
      StoreCounted(ctx, base, table + kPrototypeLinkValue.offset, LoadU32(base, kRootPrototype));
    }
  }
  ctx.r3.u64 = object;
}

// Copy construct: r3 = object, r4 = kind, r5 = source function, r6 = new target.
PPC_FUNC_IMPL(__imp__sub_8245EC30) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t kind = ctx.r4.u32;
  const uint32_t source = ctx.r5.u32;
  const uint32_t target = ctx.r6.u32;
  BuildFunction(ctx, base, object, kind, target);
  const uint32_t activation = LoadU32(base, source + kFunctionActivation);
  StoreU32(base, object + kFunctionActivation, activation);
  if (activation != 0) AddRef(ctx, base, activation);
  BindClip(ctx, base, object, target);
  StoreCounted(ctx, base, object + kPrototypeField, LoadU32(base, source + kPrototypeField));
  StoreCounted(ctx, base, object + kPrototypeLinkField,
               LoadU32(base, source + kPrototypeLinkField));
  ctx.r3.u64 = object;
}

// Script function: r3 = object, r4 = enclosing function, r5 = definition, r6 = target.
PPC_FUNC_IMPL(__imp__sub_8245EDE8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t definition = ctx.r5.u32;
  Call(ctx, base, sub_8245EA00, object, kScriptFunctionKind, ctx.r4.u32, ctx.r6.u32, 1u);
  StoreU32(base, object + kFunctionDefinition, definition);
  StoreU32(base, object, kScriptFunctionClass);
  ctx.r3.u64 = object;
}

// Register function: as the script function, with kind 44.
PPC_FUNC_IMPL(__imp__sub_8245EEA0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t definition = ctx.r5.u32;
  Call(ctx, base, sub_8245EA00, object, kRegisterFunctionKind, ctx.r4.u32, ctx.r6.u32, 1u);
  StoreU32(base, object + kFunctionDefinition, definition);
  StoreU32(base, object, kRegisterFunctionClass);
  ctx.r3.u64 = object;
}

// Code-range function: r3 = object, r4 = word A, r5 = word B, r6 = the context pair as one
// doubleword, r7 = word C, r8 = target, r9 = enclosing function. No prototype object.
PPC_FUNC_IMPL(__imp__sub_8245EF58) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const uint64_t context = ctx.r6.u64;
  const uint32_t c = ctx.r7.u32;
  Call(ctx, base, sub_8245EA00, object, kCodeRangeFunctionKind, ctx.r9.u32, ctx.r8.u32, 0u);
  StoreU32(base, object + kFunctionDefinition, a);
  StoreU32(base, object, kCodeRangeFunctionClass);
  StoreU32(base, object + kCodeRangeWordB, b);
  StoreU32(base, object + kCodeRangeWordC, c);
  StoreU64(base, object + kCodeRangeContext, context);
  ctx.r3.u64 = object;
}

// In-place copies for another target: r3 = object, r4 = source, r5 = target.
PPC_FUNC_IMPL(__imp__sub_8245EE40) {
  CopyWithDefinition(ctx, base, ctx.r3.u32, kScriptFunctionKind, kScriptFunctionClass, ctx.r4.u32,
                     ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_8245EEF8) {
  CopyWithDefinition(ctx, base, ctx.r3.u32, kRegisterFunctionKind, kRegisterFunctionClass,
                     ctx.r4.u32, ctx.r5.u32);
}

// Clones: r3 = this function, r4 = new target.
PPC_FUNC_IMPL(__imp__sub_8245F348) { Clone(ctx, base, sub_8245EE40); }
PPC_FUNC_IMPL(__imp__sub_8245F3B8) { Clone(ctx, base, sub_8245EEF8); }

// Definition accessors: r3 = function (result record in r3 and function in r4 for the pairs).
PPC_FUNC_IMPL(__imp__sub_8245F048) {
  ctx.r3.u64 = LoadU32(base, Definition(base, ctx.r3.u32) + kDefinitionName);
}
PPC_FUNC_IMPL(__imp__sub_8245F058) {
  ctx.r3.u64 = LoadU32(base, Definition(base, ctx.r3.u32) + kDefinitionParameterCount);
}
PPC_FUNC_IMPL(__imp__sub_8245F068) { ctx.r3.u64 = Definition(base, ctx.r3.u32) + kDefinitionCode; }
PPC_FUNC_IMPL(__imp__sub_8245F1B8) {
  ctx.r3.u64 = Definition(base, ctx.r3.u32) + kRegisterDefinitionCode;
}
PPC_FUNC_IMPL(__imp__sub_8245F078) {
  ctx.r3.u64 = LoadU32(base, Definition(base, ctx.r3.u32) + kDefinitionCodeLength);
}
PPC_FUNC_IMPL(__imp__sub_8245F1C8) {
  ctx.r3.u64 = LoadU32(base, Definition(base, ctx.r3.u32) + kRegisterDefinitionCodeLength);
}
PPC_FUNC_IMPL(__imp__sub_8245F088) {
  WritePair(base, ctx.r3.u32, Definition(base, ctx.r4.u32) + kDefinitionContext);
}
PPC_FUNC_IMPL(__imp__sub_8245F1D8) {
  WritePair(base, ctx.r3.u32, Definition(base, ctx.r4.u32) + kRegisterDefinitionContext);
}
PPC_FUNC_IMPL(__imp__sub_8245F2B8) { WritePair(base, ctx.r3.u32, ctx.r4.u32 + kCodeRangeContext); }

// Trace: r3 = function. Its members, then the captured activation, the target and the clip.
PPC_FUNC_IMPL(__imp__sub_8245E348) {
  const uint32_t function = ctx.r3.u32;
  Call(ctx, base, sub_824572B8, function);
  for (const uint32_t field : {kFunctionActivation, kFunctionTarget, kFunctionClip}) {
    const uint32_t object = LoadU32(base, function + field);
    if (object != 0) Visit(ctx, base, object);
  }
}

// Clear references: r3 = function. The clip is still valid after its drop (deferred release).
PPC_FUNC_IMPL(__imp__sub_8245E468) {
  const uint32_t function = ctx.r3.u32;
  const uint32_t activation = LoadU32(base, function + kFunctionActivation);
  if (activation != 0) {
    DropRef(ctx, base, activation);
    StoreU32(base, function + kFunctionActivation, 0);
  }
  DropRef(ctx, base, LoadU32(base, function + kFunctionTarget));
  StoreU32(base, function + kFunctionTarget, 0);
  const uint32_t clip = LoadU32(base, function + kFunctionClip);
  DropRef(ctx, base, clip);
  Call(ctx, base, sub_82479F50, clip);
  StoreU32(base, function + kFunctionClip, 0);
  Call(ctx, base, sub_824572C0, function);
}

// Destroy methods: r3 = function, r4 = flags (bit 0: give the block back).
PPC_FUNC_IMPL(__imp__sub_8245EFD0) { Destroy(ctx, base, kMovieFunctionSize); }
PPC_FUNC_IMPL(__imp__sub_8245F140) { Destroy(ctx, base, kDefinitionFunctionSize); }
PPC_FUNC_IMPL(__imp__sub_8245F2D0) { Destroy(ctx, base, kCodeRangeFunctionSize); }
PPC_FUNC_IMPL(__imp__sub_8245E928) { DestroyBody(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245E970) { DestroyBody(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8245E9B8) { DestroyBody(ctx, base, ctx.r3.u32); }

PPC_FUNC_IMPL(__imp__sub_8245E340) {}
PPC_FUNC_IMPL(__imp__sub_8245EFCC) {}
