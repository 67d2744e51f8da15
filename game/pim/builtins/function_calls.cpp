// Entering and leaving a script function's call, binding its parameters as locals of the call's
// activation object or as registers, and the register preloads of register-kind functions.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

// Preload flags of a register-kind definition, in the order they fill registers.
constexpr uint16_t kPreloadThisObject = 0x0001;
constexpr uint16_t kPreloadUndefined = 0x0004;
constexpr uint16_t kPreloadSlot160 = 0x0010;
constexpr uint16_t kPreloadFirstText = 0x0040;
constexpr uint16_t kPreloadSecondText = 0x0080;
constexpr uint16_t kPreloadGlobalObject = 0x0100;

constexpr uint32_t kSlot164Name = kBuiltinNameSlots + 4 * 164;
constexpr uint32_t kSlot160Name = kBuiltinNameSlots + 4 * 160;
constexpr uint32_t kFirstPreloadText = 0x820554D8;
constexpr uint32_t kSecondPreloadText = 0x820554E0;

uint32_t CurrentActivation(const uint8_t* base) { return LoadU32(base, kMovieActivationWord); }
uint32_t Definition(const uint8_t* base, uint32_t function) {
  return LoadU32(base, function + kFunctionDefinition);
}

uint32_t Lookup(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name_slot) {
  return Call(ctx, base, sub_8242FC90, object, name_slot, 0u).u32();
}

// Writes register n; a lookup that found nothing leaves the undefined value, never a null word
// that the register's reference counting would reach through.
void Preload(PPCContext& ctx, uint8_t* base, int32_t& n, uint32_t value) {
  Call(ctx, base, sub_8245E590, n, value != 0 ? value : Undefined(base));
  ++n;
}

// Binds a parameter by name in the call's activation, made on first use.
void BindNamed(PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t value,
               uint32_t name_text) {
  if (CurrentActivation(base) == 0) Call(ctx, base, sub_8242A1C0, function);
  TempString name(ctx, base, name_text);
  Call(ctx, base, sub_82456ED8, CurrentActivation(base) + kMemberTable, name.slot(), value);
}

// Leaves a call: the activation's table size is kept for the next call, the caller's activation
// becomes current again.
void LeaveCall(PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t save) {
  const uint32_t activation = CurrentActivation(base);
  if (activation != 0) {
    const uint32_t table = CallVirtualSlot(ctx, base, activation, kSlotGetPropertyTable).u32();
    StoreU16(base, function + kActivationSizeHint, static_cast<uint16_t>(LoadU32(base, table)));
    DropRef(ctx, base, activation);
  }
  StoreU32(base, kMovieActivationWord, LoadU32(base, save + kSavedActivation));
}

}  // namespace

// Enter, script kind: r3 = function, r4 = MovieCallSave.
PPC_FUNC_IMPL(__imp__sub_8245E500) {
  StoreU32(base, ctx.r4.u32 + kSavedActivation, CurrentActivation(base));
  StoreU32(base, kMovieActivationWord, 0);
}

// Enter, register kind: r3 = function, r4 = MovieCallSave, r5 = this object. Opens a register
// frame and fills the registers its preload flags ask for, from register 1.
PPC_FUNC_IMPL(__imp__sub_8245E608) {
  const uint32_t function = ctx.r3.u32;
  const uint32_t save = ctx.r4.u32;
  const uint32_t self = ctx.r5.u32;
  StoreU32(base, save + kSavedActivation, CurrentActivation(base));
  StoreU32(base, kMovieActivationWord, 0);
  StoreU32(base, save + kSavedFrameBase, Call(ctx, base, sub_8245E290).u32());

  const uint32_t target = LoadU32(base, function + kFunctionTarget);
  const uint16_t flags = LoadU16(base, Definition(base, function) + kRegisterDefinitionPreloads);
  int32_t n = 1;
  if (flags & kPreloadThisObject) Preload(ctx, base, n, Lookup(ctx, base, target, kSlot164Name));
  if (flags & kPreloadUndefined) Preload(ctx, base, n, Undefined(base));
  if (flags & kPreloadSlot160) {
    uint32_t v = Lookup(ctx, base, self, kSlot160Name);
    if (v == 0 || (Header(base, v) & kConstructedBit) == 0) {
      v = Lookup(ctx, base, target, kSlot160Name);
    }
    Preload(ctx, base, n, v);
  }
  if (flags & kPreloadFirstText) {
    TempString name(ctx, base, kFirstPreloadText);
    Preload(ctx, base, n, Lookup(ctx, base, target, name.slot()));
  }
  if (flags & kPreloadSecondText) {
    TempString name(ctx, base, kSecondPreloadText);
    Preload(ctx, base, n, Lookup(ctx, base, target, name.slot()));
  }
  if (flags & kPreloadGlobalObject) Preload(ctx, base, n, LoadU32(base, kGlobalObject));
}

// Bind, script kind: r3 = function, r4 = value, r5 = parameter index.
PPC_FUNC_IMPL(__imp__sub_8245F0A8) {
  const uint32_t function = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t index = ctx.r5.u32;
  const uint32_t names = LoadU32(base, Definition(base, function) + kDefinitionParameterNames);
  BindNamed(ctx, base, function, value, LoadU32(base, names + 4 * index));
}

// Bind, register kind: r3 = function, r4 = value, r5 = parameter index. A parameter without a
// register becomes a named local.
PPC_FUNC_IMPL(__imp__sub_8245F1F8) {
  const uint32_t function = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t entry = LoadU32(base, Definition(base, function) + kRegisterDefinitionParameters) +
                         kRegisterParameterSize * ctx.r5.u32;
  const uint32_t r = LoadU32(base, entry);
  if (r != 0) {
    Call(ctx, base, sub_8245E590, r, value);
  } else {
    BindNamed(ctx, base, function, value, LoadU32(base, entry + 4));
  }
}

// Leave, script kind: r3 = function, r4 = MovieCallSave.
PPC_FUNC_IMPL(__imp__sub_8245E518) { LeaveCall(ctx, base, ctx.r3.u32, ctx.r4.u32); }

// Leave, register kind: also closes the call's register frame back to the caller's.
PPC_FUNC_IMPL(__imp__sub_8245E858) {
  const uint32_t save = ctx.r4.u32;
  LeaveCall(ctx, base, ctx.r3.u32, save);
  Call(ctx, base, sub_8245E2C0, LoadU32(base, save + kSavedFrameBase));
}

// Make sure the running call has an activation object: r3 = function.
PPC_FUNC_IMPL(__imp__sub_8245EFB8) {
  if (CurrentActivation(base) == 0) Call(ctx, base, sub_8242A1C0, ctx.r3.u32);
}
