// Pad state: button queries, port binding, the analog dead-zone mapping, resets, and the refresh
// of a pad from its port's input state (button, trigger and stick values).
#include "game/core/services/pad_state.h"

#include <cstdint>

#include "rex/kernel/console_settings.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using PadRef = rex::GuestRef<PadState>;

constexpr uint32_t kOff = 0x82000B30;  // float: zero, button up
constexpr uint32_t kOn = 0x82000B34;   // float: full scale, button down
constexpr uint32_t kTriggerFactor = 0x82010EF0;
constexpr uint32_t kStickPositiveFactor = 0x82046B18;
constexpr uint32_t kStickNegativeFactor = 0x82046B1C;
constexpr uint32_t kGamepad = 2;

// Button bits of buttons 0 to 3 and 12 to 21 (the others are analog).
struct ButtonBit {
  uint32_t button;
  uint16_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {0, 0x0001},  {1, 0x0002},  {2, 0x0004},  {3, 0x0008},  {12, 0x0010},
    {13, 0x0020}, {14, 0x0040}, {15, 0x0080}, {16, 0x1000}, {17, 0x2000},
    {18, 0x4000}, {19, 0x8000}, {20, 0x0200}, {21, 0x0100},
};
// Sticks in refresh order: the raw s16 in the input state, the positive and negative buttons,
// and the signed value.
struct Stick {
  uint32_t raw, positive, negative, signed_slot;
};
constexpr Stick kSticks[] = {
    {kPortSticks + 2, 4, 5, kPadSigned + 4},    // left Y: up, down
    {kPortSticks + 0, 7, 6, kPadSigned + 0},    // left X: right, left
    {kPortSticks + 6, 8, 9, kPadSigned + 12},   // right Y: up, down
    {kPortSticks + 4, 11, 10, kPadSigned + 8},  // right X: right, left
};

uint32_t ValueSlot(PadRef pad, uint32_t button) { return pad + kPadValues + 4 * button; }

// The dead-zone mapping of `sub_82360B20`.
float MapAnalog(PPCContext& ctx, uint8_t* base, PadRef pad, float value) {
  return rex::ppc::Call(ctx, base, sub_82360B20, pad, value).f32();
}

}  // namespace

// r3 = pad, r4 = button: 1 when it went down at this poll.
PPC_FUNC_IMPL(__imp__sub_82360878) {
  const PadRef pad(ctx.r3.u32);
  const uint32_t button = ctx.r4.u32;
  if (button >= kPadButtonCount) {
    ctx.r3.u64 = 0;
    return;
  }
  const bool now = rex::LoadU8(base, pad + kPadCurrent + button) != 0;
  const bool before = rex::LoadU8(base, pad + kPadPrevious + button) != 0;
  ctx.r3.u64 = now && !before ? 1 : 0;
}

// r3 = pad, r4 = button: the current state byte (0 past the last button).
PPC_FUNC_IMPL(__imp__sub_823608C8) {
  const PadRef pad(ctx.r3.u32);
  const uint32_t button = ctx.r4.u32;
  ctx.r3.u64 = button < kPadButtonCount ? rex::LoadU8(base, pad + kPadCurrent + button) : 0;
}

// r3 = pad: its port index.
PPC_FUNC_IMPL(__imp__sub_823608F8) { ctx.r3.u64 = kPadPort.Load(base, PadRef(ctx.r3.u32)); }

// r3 = pad, r4 = user value, r5 = port index: keeps both when the value is set and the port
// exists. r3 = 1 when kept.
PPC_FUNC_IMPL(__imp__sub_82360AA8) {
  const PadRef pad(ctx.r3.u32);
  const uint32_t user = ctx.r4.u32;
  const uint32_t port = ctx.r5.u32;
  if (user == 0 || port >= kPortCount) {
    ctx.r3.u64 = 0;
    return;
  }
  kPadUser.Store(base, pad, user);
  kPadPort.Store(base, pad, port);
  ctx.r3.u64 = 1;
}

// r3 = pad, r4 = switch (low byte): stops both vibration motors of a connected pad.
PPC_FUNC_IMPL(__imp__sub_82360A40) {
  const PadRef pad(ctx.r3.u32);
  const bool on = ctx.r4.u8 != 0;
  if (kPadConnected.Load(base, pad) == 0 || !on) return;
  rex::ppc::Call(ctx, base, sub_823609C8, pad, rex::LoadF32(base, kOff));
  rex::ppc::Call(ctx, base, sub_82360950, pad, rex::LoadF32(base, kOff));
}

// Dead-zone mapping: r3 = pad, f1 = analog value. f1 = 0 inside the dead zone, running linearly
// to ±scale at ±full scale.
PPC_FUNC_IMPL(__imp__sub_82360B20) {
  const PadRef pad(ctx.r3.u32);
  float value = static_cast<float>(ctx.f1.f64);
  const float max = kPadFullScale.Load(base, pad);
  const float dead = kPadDeadZone.Load(base, pad);
  const float zero = rex::LoadF32(base, kOff);
  const float scale = rex::LoadF32(base, kOn);
  float result;
  if (value > zero) {
    if (value > max) value = max;
    const float v = value - dead;
    result = v < zero ? zero : v * (scale / (max - dead));
  } else {
    if (value < -max) value = -max;
    const float v = value + dead;
    result = v > zero ? zero : v * (scale / (max - dead));
  }
  ctx.f1.f64 = result;
}

// r3 = pad: clears the value pair at +216.
PPC_FUNC_IMPL(__imp__sub_82360BA8) {
  const PadRef pad(ctx.r3.u32);
  kPadPairA.Store(base, pad, 0);
  kPadPairB.Store(base, pad, 0);
}

// r3 = port table: no bindings, no devices.
PPC_FUNC_IMPL(__imp__sub_82360BB8) {
  const rex::GuestRef<PadPortTable> table(ctx.r3.u32);
  kPortBindings.Store(base, table, 0);
  kPortFlag.Store(base, table, 0);
  for (uint32_t p = 0; p < kPortCount; ++p) {
    rex::StoreU32(base, table + kPortPads + 4 * p, 0);
    rex::StoreU32(base, table + kPortEntrySize * p + kPortDevice, 0);
    rex::StoreU8(base, table + kPortEntrySize * p + kPortByte, 0);
  }
}

// r3 = port table, r4 = pad, r5 = port index: binds the pad to a port whose device is the pad's.
// r3 = 1 when bound.
PPC_FUNC_IMPL(__imp__sub_82360C78) {
  const rex::GuestRef<PadPortTable> table(ctx.r3.u32);
  const PadRef pad(ctx.r4.u32);
  const uint32_t port = ctx.r5.u32;
  const uint32_t device = rex::LoadU32(base, table + kPortEntrySize * port + kPortDevice);
  if (device == 0 || device != kPadDevice.Load(base, pad)) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::StoreU32(base, table + kPortPads + 4 * port, pad.address());
  kPortBindings.Store(base, table, kPortBindings.Load(base, table) + 1);
  rex::ppc::CallVirtualSlot(ctx, base, pad.address(), kPadBindSlot, table);
  ctx.r3.u64 = 1;
}

// Refresh of the pad r3 from its port's input state: digital buttons, triggers, stick
// half-axes and signed values, then the previous and current button bytes.
PPC_FUNC_IMPL(__imp__sub_8236A650) {
  const PadRef pad(ctx.r3.u32);
  const uint32_t table = kPadUser.Load(base, pad);
  if (table == 0) return;
  const uint32_t entry = table + kPortEntrySize * kPadPort.Load(base, pad);
  const bool connected = rex::LoadU32(base, entry + kPortDevice) == kGamepad;
  kPadConnected.Store(base, pad, connected ? 1 : 0);
  if (!connected) return;

  const uint16_t bits = rex::LoadU16(base, entry + kPortButtons);
  for (const ButtonBit& b : kButtonBits) {
    rex::StoreF32(base, ValueSlot(pad, b.button),
                  rex::LoadF32(base, (bits & b.bit) != 0 ? kOn : kOff));
  }

  const uint32_t triggers[2][2] = {{kPortLeftTrigger, ValueSlot(pad, 22)},
                                   {kPortRightTrigger, kPadRightTrigger.at(pad)}};
  for (const auto& t : triggers) {
    const float full = kPadTriggerFullScale.Load(base, pad);
    const float dead = kPadTriggerDeadZone.Load(base, pad);
    const float off = rex::LoadF32(base, kOff);
    float v =
        static_cast<float>(rex::LoadU8(base, entry + t[0])) * rex::LoadF32(base, kTriggerFactor);
    if (v > full) v = full;
    v = v - dead;
    const float result = v < off ? off : v * (rex::LoadF32(base, kOn) / (full - dead));
    rex::StoreF32(base, t[1], result);
  }

  for (const Stick& s : kSticks) {
    const int16_t raw = static_cast<int16_t>(rex::LoadU16(base, entry + s.raw));
    const float factor = rex::LoadF32(base, raw > 0 ? kStickPositiveFactor : kStickNegativeFactor);
    const float mapped = MapAnalog(ctx, base, pad, static_cast<float>(raw) * factor);
    const float off = rex::LoadF32(base, kOff);
    rex::StoreF32(base, ValueSlot(pad, s.positive), raw > 0 ? mapped : off);
    rex::StoreF32(base, ValueSlot(pad, s.negative), raw > 0 ? off : -mapped);
    rex::StoreF32(base, pad + s.signed_slot, mapped);
  }

  const float threshold = kPadPressThreshold.Load(base, pad);
  for (uint32_t n = 0; n < kPadUpdatedButtons; ++n) {
    rex::StoreU8(base, pad + kPadPrevious + n, rex::LoadU8(base, pad + kPadCurrent + n));
    rex::StoreU8(base, pad + kPadCurrent + n,
                 rex::LoadF32(base, ValueSlot(pad, n)) > threshold ? 1 : 0);
  }
}

// The game's language index from the console's language number (numbered from 1): 2..9 are
// themselves; 1 is 1 only on a console of game region 0xFF, else 0, so the game's indexes 0
// and 1 both stand for the console's first language; anything else is 0.
PPC_FUNC_IMPL(__imp__sub_82360DE0) {
  const uint32_t language = rex::ppc::Call(ctx, base, __imp__XGetLanguage).u32();
  uint32_t index = 0;
  if (language >= 2 && language <= 9) {
    index = language;
  } else if (language == 1) {
    index = rex::ppc::Call(ctx, base, __imp__XGetGameRegion).u32() == 0xFF ? 1 : 0;
  }
  ctx.r3.u64 = index;
}
