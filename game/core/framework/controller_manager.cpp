// Controller manager: set-up, repeat-entry reset and the queries over selected controllers;
// slot binding, record selection, vibration requests, the per-frame controls update with its
// dead-zone curve, the control test and the stick clamp.
#include "game/core/framework/controller_manager.h"

#include <cmath>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using rex::ppc::Call;

namespace framework {

Selection SelectRecords(PPCContext& ctx, uint8_t* base, ManagerRef m, int32_t selector) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t list = frame.local();
  Call(ctx, base, sub_82104620, m, list, selector);
  Selection s;
  for (uint32_t i = 0; i < kControllerCount; ++i) s.record[i] = LoadU32(base, list + 4 * i);
  return s;
}

}  // namespace framework

namespace {

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
double D(const uint8_t* base, uint32_t a) { return LoadF64(base, a); }

// The guest's selector argument: its low byte, signed.
int32_t Selector(uint64_t reg) { return static_cast<int8_t>(reg & 0xFF); }

// Whether vibration is allowed on the controller the slot names (bound or not).
bool VibrationAllowed(const uint8_t* base, ManagerRef m, uint32_t s) {
  const int32_t c = kSlotController(s).Load(base, m);
  return LoadU8(base, m + (kVibrationAllowed + static_cast<uint32_t>(c))) != 0;
}

}  // namespace

// Set-up: r3 = manager. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8210F650) {
  const ManagerRef m(ctx.r3.u32);
  for (uint32_t c = 0; c < kControllerCount; ++c) {
    const RecordRef r = Record(m, c);
    kControllerNumber.Store(base, r, c);
    kRecordPad.Store(base, r, Pad(m, c));
    StoreU32(base, kLastActivity.at(r), LoadU32(base, kGameTimeWord));
    StoreU8(base, m + (kVibrationAllowed + c), 0);
  }
  for (uint32_t s = 0; s < 2; ++s) {
    kSlotController(s).Store(base, m, static_cast<int8_t>(s));
    kSlotBound(s).Store(base, m, 0);
    const float released = F(base, kReleasedValue);
    for (auto field : kVibrationState) field(s).Store(base, m, released);
    kVibrationReset(s).Store(base, m, 0);
    kSlotFloatA(s).Store(base, m, F(base, kLowerClamp));
    kSlotFloatB(s).Store(base, m, F(base, kLowerClamp));
  }
  kVibrationStopped.Store(base, m, 0);
  kSlotsReleasedMark.Store(base, m, 0xFF);
  ctx.r3.u64 = 1;
}

// Repeat-entry reset of all four records: r3 = manager. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8210F770) {
  const ManagerRef m(ctx.r3.u32);
  for (uint32_t c = 0; c < kControllerCount; ++c) {
    const ControlsRef controls(Record(m, c) + kControls);
    kControlsFloat0.Store(base, controls, F(base, kReleasedValue));
    kControlsFloat1.Store(base, controls, F(base, kReleasedValue));
    for (uint32_t k = 0; k < kInputCount; ++k) {
      const EntryRef e = Entry(controls, k);
      kEvent.Store(base, e, 0);
      kHeld.Store(base, e, 0);
      kPrevious.Store(base, e, F(base, kFullyPressed));
      kRepeatTimer.Store(base, e, F(base, kReleasedValue));
    }
  }
  ctx.r3.u64 = 1;
}

// Reset with the shared do-nothing routine on the manager and its pads: r3 = manager. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_821143B0) {
  const ManagerRef m(ctx.r3.u32);
  Call(ctx, base, sub_820FC018, m);
  for (uint32_t c = 0; c < kControllerCount; ++c) Call(ctx, base, sub_820FC018, Pad(m, c));
  Call(ctx, base, sub_8210F770, m);
  ctx.r3.u64 = 1;
}

// Fired test: r3 = manager, r4 = input, r5 = selector. 1 when the input's repeat entry fired this
// frame on a selected controller.
PPC_FUNC_IMPL(__imp__sub_8210F090) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32;
  const Selection sel = SelectRecords(ctx, base, m, Selector(ctx.r5.u64));
  for (uint32_t r : sel.record) {
    if (r != 0 && kEvent.Load(base, Entry(ControlsRef(r + kControls), k)) != 0) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

namespace {

// 1 when a test answers non-zero (low byte) on a selected controller, in list order.
uint32_t AnyAnswers(PPCContext& ctx, uint8_t* base, const Selection& sel, PPCFunc* test) {
  for (uint32_t r : sel.record) {
    if (r != 0 && Call(ctx, base, test, r).boolean()) return 1;
  }
  return 0;
}

}  // namespace

// Fixed combination held on any controller: r3 = manager.
PPC_FUNC_IMPL(__imp__sub_8210F138) {
  const Selection sel = SelectRecords(ctx, base, ManagerRef(ctx.r3.u32), -1);
  ctx.r3.u64 = AnyAnswers(ctx, base, sel, sub_8210BC08);
}

// Activity on a selected controller: r3 = manager, r4 = selector.
PPC_FUNC_IMPL(__imp__sub_8210F1C0) {
  const Selection sel = SelectRecords(ctx, base, ManagerRef(ctx.r3.u32), Selector(ctx.r4.u64));
  ctx.r3.u64 = AnyAnswers(ctx, base, sel, sub_8210B630);
}

// Idle time of the selected controllers, at most the cap: r3 = manager, r4 = selector. f1.
PPC_FUNC_IMPL(__imp__sub_8210F7E0) {
  const Selection sel = SelectRecords(ctx, base, ManagerRef(ctx.r3.u32), Selector(ctx.r4.u64));
  float t = F(base, 0x820144A8);
  for (uint32_t r : sel.record) {
    if (r == 0) continue;
    const float d = LoadF32(base, kGameTimeWord) - kLastActivity.Load(base, RecordRef(r));
    if (d < t) t = d;
  }
  ctx.f1.f64 = t;
}

// Stamps the selected controllers as active now: r3 = manager, r4 = selector.
PPC_FUNC_IMPL(__imp__sub_8210F858) {
  const Selection sel = SelectRecords(ctx, base, ManagerRef(ctx.r3.u32), Selector(ctx.r4.u64));
  for (uint32_t r : sel.record) {
    if (r != 0) StoreU32(base, kLastActivity.at(RecordRef(r)), LoadU32(base, kGameTimeWord));
  }
}

// 1 when any controller is connected: r3 = manager.
PPC_FUNC_IMPL(__imp__sub_8210F8B8) {
  const ManagerRef m(ctx.r3.u32);
  for (uint32_t c = 0; c < kControllerCount; ++c) {
    if (Call(ctx, base, sub_82360838, kRecordPad.Load(base, Record(m, c))).boolean()) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Track skip: 1 when the right shoulder was just pressed on a controller bound to a slot.
PPC_FUNC_IMPL(__imp__sub_8210F940) {
  const ManagerRef m(ctx.r3.u32);
  const Selection sel = SelectRecords(ctx, base, m, -1);
  int32_t number[2];
  for (uint32_t s = 0; s < 2; ++s) {
    number[s] = kSlotBound(s).Load(base, m) ? kSlotController(s).Load(base, m) : -1;
  }
  bool yes = false;
  for (uint32_t s = 0; s < 2; ++s) {
    if (yes || number[s] < 0 || number[s] > 3) continue;
    const uint32_t r = sel.record[number[s]];
    if (r != 0) yes = Call(ctx, base, sub_8210B918, r).boolean();
  }
  ctx.r3.u64 = yes ? 1 : 0;
}

// Binds a slot: r3 = manager, r4 = slot, r5 = controller (low bytes).
PPC_FUNC_IMPL(__imp__sub_821045E8) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t s = static_cast<uint32_t>(Selector(ctx.r4.u64));
  kSlotBound(s).Store(base, m, 1);
  kSlotController(s).Store(base, m, static_cast<int8_t>(ctx.r5.u8));
}

// The controller bound to a slot, or -1: r3 = manager, r4 = slot.
PPC_FUNC_IMPL(__imp__sub_82104600) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t s = static_cast<uint32_t>(Selector(ctx.r4.u64));
  const int64_t c = kSlotBound(s).Load(base, m) ? kSlotController(s).Load(base, m) : -1;
  ctx.r3.s64 = c;
}

// Record selection: r3 = manager, r4 = list of four words, r5 = slot or -1.
PPC_FUNC_IMPL(__imp__sub_82104620) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t list = ctx.r4.u32;
  const int32_t s = Selector(ctx.r5.u64);
  if (s >= 0 && kSlotBound(s).Load(base, m) != 0) {
    for (uint32_t c = 0; c < kControllerCount; ++c) StoreU32(base, list + 4 * c, 0);
    const uint32_t b = static_cast<uint32_t>(kSlotController(s).Load(base, m));
    StoreU32(base, list + 4 * b, Record(m, b).address());
    return;
  }
  for (uint32_t c = 0; c < kControllerCount; ++c)
    StoreU32(base, list + 4 * c, Record(m, c).address());
  if (s < 0) return;
  for (uint32_t u = 0; u < 2; ++u) {
    if (kSlotBound(u).Load(base, m) != 0) {
      StoreU32(base, list + 4 * static_cast<uint32_t>(kSlotController(u).Load(base, m)), 0);
    }
  }
}

// Vibration reset request: r3 = manager, r4 = slot.
PPC_FUNC_IMPL(__imp__sub_82104798) {
  kVibrationReset(static_cast<uint32_t>(Selector(ctx.r4.u64)))
      .Store(base, ManagerRef(ctx.r3.u32), 1);
}

// Effect request: r3 = manager, r4 = slot, r9 = enable bits, f1 = effect time, f3 = peak,
// f4 = fade time. A higher peak replaces the running effect; the peak is capped.
PPC_FUNC_IMPL(__imp__sub_82104708) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t s = static_cast<uint32_t>(Selector(ctx.r4.u64));
  if (LoadU8(base, kVibrationOff) != 0 || !VibrationAllowed(base, m, s) || (ctx.r9.u32 & 1) == 0) {
    return;
  }
  const float peak = static_cast<float>(ctx.f3.f64);
  if (!(peak > kPeak(s).Load(base, m))) return;
  kPeak(s).Store(base, m, peak);
  kEffectTime(s).Store(base, m, static_cast<float>(ctx.f1.f64));
  kFadeTime(s).Store(base, m, static_cast<float>(ctx.f4.f64));
  const float cap = F(base, 0x82012F4C);
  if (peak > cap) kPeak(s).Store(base, m, cap);
}

// Controls update: r3 = controls record, r4 = its controller record, f1 = frame time step. Each
// input's value, curved where the input asks for it, runs the input's repeat step.
PPC_FUNC_IMPL(__imp__sub_821117C8) {
  const ControlsRef controls(ctx.r3.u32);
  const RecordRef record(ctx.r4.u32);
  const float step = static_cast<float>(ctx.f1.f64);
  for (uint32_t k = 0; k < kInputCount; ++k) {
    float v = Call(ctx, base, sub_8210B580, record, k, 0u).f32();
    if (LoadU8(base, 0x8201312C + k) != 0) {
      const float t = F(base, 0x8201308C);
      const float t2 = F(base, 0x82013628);
      const float scale = F(base, 0x8200F9A4);
      float w;
      bool curved = true;
      if (v < t2) {
        const float a = (t + v) * scale;
        w = -(a * a);
      } else if (v > t) {
        const float a = (v - t) * scale;
        w = a * a;
      } else {
        w = F(base, kReleasedValue);
        curved = false;
      }
      if (curved) {
        if (w < F(base, kLowerClamp)) {
          w = F(base, kLowerClamp);
        } else if (w > F(base, kFullyPressed)) {
          w = F(base, kFullyPressed);
        }
      }
      v = w;
    }
    Call(ctx, base, sub_82108770, Entry(controls, k), v, step,
         static_cast<uint32_t>(LoadU8(base, 0x820130AC + k)));
  }
}

// Control test: r3 = controls record, r4 = control code. Codes 0 to 3 are the directions.
PPC_FUNC_IMPL(__imp__sub_821118D0) {
  const ControlsRef controls(ctx.r3.u32);
  const uint32_t n = ctx.r4.u32;
  if (n <= 3) {
    ctx.r3.u64 = Call(ctx, base, sub_821088B8, controls, n <= 1 ? 0u : 1u, n).u32();
    return;
  }
  const uint32_t i = LoadU32(base, kInputCodeTable + 4 * n);
  ctx.r3.u64 = kEvent.Load(base, Entry(controls, i)) != 0 ? 1 : 0;
}

// Stick clamp: r3 = two floats, clamped and scaled in place.
PPC_FUNC_IMPL(__imp__sub_821047B0) {
  const uint32_t v = ctx.r3.u32;
  for (uint32_t i = 0; i < 2; ++i) {
    double x = LoadF32(base, v + 4 * i);
    // A NaN difference counts as negative.
    if (static_cast<float>(x) - F(base, 0x82012F54) >= 0) x = D(base, 0x82013480);
    if (!(static_cast<float>(x) - F(base, 0x82013478) >= 0)) x = D(base, 0x82013470);
    x = static_cast<float>(x * F(base, 0x82012F58));
    if (static_cast<float>(x) - F(base, kFullyPressed) >= 0) x = D(base, 0x8200ED18);
    if (!(static_cast<float>(x) - F(base, kLowerClamp) >= 0)) x = D(base, 0x8200ED30);
    StoreF32(base, v + 4 * i, static_cast<float>(x));
  }
}
