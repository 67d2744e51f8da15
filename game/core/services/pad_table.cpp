// The pad state table of the four controller ports and the pad records bound to them: the port
// query, the table's flag handed to bound records, unbinding, and the record's initialiser and
// accessors.
#include <cstdint>

#include "game/core/services/pad_state.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using PadRef = rex::GuestRef<PadState>;
using TableRef = rex::GuestRef<PadPortTable>;

constexpr uint32_t kGamepad = 2;
constexpr uint32_t kInputStateSize = 16;
constexpr uint32_t kPortPresent = 20;  // u8 of a port entry

constexpr uint32_t kTakeFlagOffset = 8;  // class-table byte offsets of a pad record
constexpr uint32_t kUnbindOffset = 16;

constexpr uint32_t kNeutralValue = 0x82000B30;      // float
constexpr uint32_t kSettingConstants = 0x820466A8;  // 5 floats

uint32_t Entry(uint32_t table, uint32_t port) { return table + kPortEntrySize * port; }

}  // namespace

// Queries the four ports of the table r3: a port that answers is present with status 2 and the
// state of a second query; one that does not is absent with status 0 and its state kept.
PPC_FUNC_IMPL(__imp__sub_82360D70) {
  const uint32_t table = ctx.r3.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kInputStateSize);
  const uint32_t scratch = frame.local();
  for (uint32_t p = 0; p < kPortCount; ++p) {
    const uint32_t entry = Entry(table, p);
    if (rex::ppc::Call(ctx, base, sub_825AFE90, p, scratch).u32() != 0) {
      rex::StoreU8(base, entry + kPortPresent, 0);
      rex::StoreU32(base, entry + kPortDevice, 0);
      continue;
    }
    rex::StoreU8(base, entry + kPortPresent, 1);
    rex::StoreU32(base, entry + kPortDevice, kGamepad);
    rex::ppc::Call(ctx, base, sub_825AFE90, p, entry + kPortPacket);
  }
}

// Status word of port r4 of the table r3.
PPC_FUNC_IMPL(__imp__sub_82360BF8) {
  ctx.r3.u64 = rex::LoadU32(base, Entry(ctx.r3.u32, ctx.r4.u32) + kPortDevice);
}

// Hands a new flag value (r4, low byte) to every bound record, in port order; an unchanged value
// calls nothing.
PPC_FUNC_IMPL(__imp__sub_82360C10) {
  const TableRef table(ctx.r3.u32);
  const uint8_t flag = ctx.r4.u8;
  if (kPortFlag.Load(base, table) == flag) return;
  kPortFlag.Store(base, table, flag);
  for (uint32_t p = 0; p < kPortCount; ++p) {
    const uint32_t record = rex::LoadU32(base, table + kPortPads + 4 * p);
    if (record != 0) rex::ppc::CallVirtualOffset(ctx, base, record, kTakeFlagOffset, flag);
  }
}

// Unbinds the record r4 from port r5 of the table r3.
PPC_FUNC_IMPL(__imp__sub_82360D08) {
  const TableRef table(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  const uint32_t port = ctx.r5.u32;
  rex::ppc::CallVirtualOffset(ctx, base, record, kUnbindOffset);
  rex::StoreU32(base, table + kPortPads + 4 * port, 0);
  kPortBindings.Store(base, table, kPortBindings.Load(base, table) - 1);
}

// Base unbind of the record r3: free again when it was bound.
PPC_FUNC_IMPL(__imp__sub_82360B00) {
  const PadRef pad(ctx.r3.u32);
  if (kPadUser.Load(base, pad) == 0) return;
  kPadPort.Store(base, pad, 0xFFFFFFFF);
  kPadUser.Store(base, pad, 0);
}

// Initialises the record r3: disconnected, every input released and neutral, free, motors off,
// accepting gamepads, and its settings from the game data.
PPC_FUNC_IMPL(__imp__sub_823607A0) {
  const PadRef pad(ctx.r3.u32);
  kPadConnected.Store(base, pad, 0);
  const float neutral = rex::LoadF32(base, kNeutralValue);
  for (uint32_t i = 0; i < kPadButtonCount; ++i) {
    rex::StoreU8(base, pad + kPadPrevious + i, 0);
    rex::StoreU8(base, pad + kPadCurrent + i, 0);
    rex::StoreF32(base, pad + kPadValues + 4 * i, neutral);
  }
  kPadUser.Store(base, pad, 0);
  kPadPort.Store(base, pad, 0xFFFFFFFF);
  kPadPairA.Store(base, pad, 0);
  kPadPairB.Store(base, pad, 0);
  kPadDevice.Store(base, pad, kGamepad);
  float c[5];
  for (uint32_t k = 0; k < 5; ++k) c[k] = rex::LoadF32(base, kSettingConstants + 4 * k);
  const float settings[7] = {c[0], c[1], c[2], c[3], c[4], c[3], c[0]};
  for (uint32_t k = 0; k < 7; ++k) {
    rex::StoreF32(base, kPadPressThreshold.at(pad) + 4 * k, settings[k]);
  }
}

// Connected flag of the record r3.
PPC_FUNC_IMPL(__imp__sub_82360838) { ctx.r3.u64 = kPadConnected.Load(base, PadRef(ctx.r3.u32)); }

// Analog value of input r4 of the record r3 (f1); the neutral value for an index past 27.
PPC_FUNC_IMPL(__imp__sub_82360840) {
  const uint32_t pad = ctx.r3.u32;
  const uint32_t i = ctx.r4.u32;
  const float value = i < kPadButtonCount ? rex::LoadF32(base, pad + kPadValues + 4 * i)
                                          : rex::LoadF32(base, kNeutralValue);
  ctx.f1.f64 = value;
}
