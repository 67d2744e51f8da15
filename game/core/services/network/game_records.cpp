// Game records of the lobby lists handed to the front end one entry at a time, the parameter
// text's numbers, the comparison of the lobby's two data-block times, and the reset of the
// Quillnet interface's lobby-side fields.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;

namespace {

constexpr uint32_t kStatusSlot = 3;
constexpr uint32_t kResetSlot = 106;
constexpr uint32_t kDelimiters = 0x8203AEEC;
constexpr uint32_t kParameterTextSize = 148;  // the record's field: 147 characters and a zero
constexpr uint32_t kNumbers = 9;

// Game record fields.
constexpr uint32_t kRecordName = 4;
constexpr uint32_t kRecordHost = 56;
constexpr uint32_t kRecordWord72 = 72;
constexpr uint32_t kRecordParameters = 204;
constexpr uint32_t kRecordWord352 = 352;
constexpr uint32_t kRecordFlags = 356;
constexpr uint32_t kRecordWord364 = 364;
constexpr uint32_t kRecordPlayerCount = 524;
constexpr uint32_t kRecordPlayerNames = 536;  // 140 bytes apart
constexpr uint32_t kRecordPlayerSize = 140;

constexpr uint32_t kEntrySize = 96;
constexpr uint32_t kListKind4 = 4460;
constexpr uint32_t kListKind3 = 4464;

constexpr uint32_t kConfTimeKey = 0x82046AB0;
constexpr uint32_t kPersonalTimeKey = 0x82046AA8;
constexpr uint32_t kResetWord = 0x820366A8;
constexpr uint32_t kHeapCreated = 0x82D2A9D8;  // u8 per network heap

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

uint32_t TextLength(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU8(base, text + n) != 0) ++n;
  return n;
}

// Fills the 96-byte entry for the front end from a game record and calls the callback with it.
// Answers the callback's byte: 0 ends the walk.
bool Offer(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t callback, uint32_t user) {
  rex::ppc::GuestStackFrame frame(ctx, base, kEntrySize + 4 * kNumbers);
  const uint32_t entry = frame.local();
  const uint32_t numbers = frame.local(kEntrySize);
  for (uint32_t k = 0; k < kNumbers; ++k) rex::StoreU32(base, numbers + 4 * k, 0);
  Call(ctx, base, sub_82366438, numbers, record + kRecordParameters);
  rex::StoreU32(base, entry, rex::LoadU32(base, record + kRecordPlayerCount));
  rex::StoreU32(base, entry + 4, record + kRecordName);
  rex::StoreU32(base, entry + 8, 0);
  rex::StoreU32(base, entry + 12, 0);
  rex::StoreU32(base, entry + 16, record + kRecordHost);
  rex::StoreU32(base, entry + 20, rex::LoadU32(base, record + kRecordWord72));
  rex::StoreU32(base, entry + 28, rex::LoadU32(base, record + kRecordWord352));
  rex::StoreU32(base, entry + 32, rex::LoadU32(base, record + kRecordWord364));
  for (uint32_t k = 0; k < 8; ++k) {
    rex::StoreU32(base, entry + 36 + 4 * k, rex::LoadU32(base, numbers + 4 * k));
  }
  for (uint32_t w = 72; w <= 84; w += 4) rex::StoreU32(base, entry + w, 0);
  rex::StoreU32(base, entry + 88, rex::LoadU32(base, record));
  const uint32_t flags = rex::LoadU32(base, record + kRecordFlags);
  rex::StoreU32(
      base, entry + 92,
      ((flags & 0x80000) ? 1u : 0u) + ((flags & 0x10000) ? 2u : 0u) + ((flags & 0x1000) ? 4u : 0u));
  return (rex::ppc::CallAddress(ctx, base, callback, entry, user).u32() & 0xFF) != 0;
}

}  // namespace

// r3 = nine words, r4 = parameter text: the text's numbers in order; words past the numbers
// keep their values.
PPC_FUNC_IMPL(__imp__sub_82366438) {
  const uint32_t out = ctx.r3.u32;
  uint32_t position = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kParameterTextSize);
  const uint32_t copy = frame.local();
  for (uint32_t k = 0; k < kNumbers; ++k) {
    const uint32_t remaining = TextLength(base, position);
    if (remaining == 0) return;
    // A text longer than the record's field is cut to it.
    const uint32_t n = remaining < kParameterTextSize ? remaining : kParameterTextSize - 1;
    for (uint32_t i = 0; i < n; ++i) rex::StoreU8(base, copy + i, rex::LoadU8(base, position + i));
    rex::StoreU8(base, copy + n, 0);
    Call(ctx, base, sub_8259DBE0, copy, kDelimiters);
    rex::StoreU32(base, out + 4 * k, Call(ctx, base, sub_8259DBD0, copy).u32());
    const uint32_t step = TextLength(base, copy) + 1;
    position += step < remaining ? step : remaining;
  }
}

// r3 = interface, r4 = first index, r5 = count, r6 = callback, r7 = user word: offers the games
// of the window of list kind 4 that the own player is not in. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82367278) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t first = ctx.r4.s32;
  const int32_t count = ctx.r5.s32;
  const uint32_t callback = ctx.r6.u32;
  const uint32_t user = ctx.r7.u32;
  const uint32_t list = rex::LoadU32(base, m + kListKind4);
  Call(ctx, base, sub_82411058, list);
  for (int32_t i = first; i < first + count; ++i) {
    const uint32_t record = Call(ctx, base, sub_82410F98, list, i).u32();
    if (record == 0) continue;
    bool own = false;
    const int32_t players = static_cast<int32_t>(rex::LoadU32(base, record + kRecordPlayerCount));
    for (int32_t j = 0; j < players && !own; ++j) {
      const uint32_t name =
          record + kRecordPlayerNames + kRecordPlayerSize * static_cast<uint32_t>(j);
      own = Call(ctx, base, sub_824065F0, name, m + kManagerOwnName).u32() == 0;
    }
    if (own) continue;
    if (!Offer(ctx, base, record, callback, user)) break;
  }
  ctx.r3.u64 = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kStatusSlot).u32();
}

// r3 = interface, r4 = callback, r5 = user word: offers every game of list kind 3.
// r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82367468) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t callback = ctx.r4.u32;
  const uint32_t user = ctx.r5.u32;
  const uint32_t list = rex::LoadU32(base, m + kListKind3);
  Call(ctx, base, sub_82411058, list);
  for (int32_t i = 0; i < Call(ctx, base, sub_82410F88, list).s32(); ++i) {
    const uint32_t record = Call(ctx, base, sub_82410F98, list, i).u32();
    if (record == 0) continue;
    if (!Offer(ctx, base, record, callback, user)) break;
  }
  ctx.r3.u64 = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kStatusSlot).u32();
}

// r3 = interface: 1 when the configuration block's time is not before the personal block's.
PPC_FUNC_IMPL(__imp__sub_82367028) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t lobby = kManagerLobby.Load(base, m);
  const uint32_t conf = Call(ctx, base, sub_8240E778, lobby, FourCC("conf")).u32();
  const uint32_t personal = Call(ctx, base, sub_8240E778, lobby, FourCC("perd")).u32();
  const uint32_t a =
      Call(ctx, base, sub_824052B0, Call(ctx, base, sub_82403840, conf, kConfTimeKey).u32(), 1u)
          .u32();
  const uint32_t b = Call(ctx, base, sub_824052B0,
                          Call(ctx, base, sub_82403840, personal, kPersonalTimeKey).u32(), 1u)
                         .u32();
  ctx.r3.u64 = a >= b ? 1 : 0;
}

// r3 = interface, further arguments as given: the status.
PPC_FUNC_IMPL(__imp__sub_82367260) {
  const uint32_t target = rex::LoadU32(base, rex::LoadU32(base, ctx.r3.u32) + 4 * kStatusSlot);
  ctx.r3.u64 = rex::ppc::CallAddress(ctx, base, target, ctx.r3.u32, ctx.r4.u64, ctx.r5.u64,
                                     ctx.r6.u64, ctx.r7.u64, ctx.r8.u64, ctx.r9.u64, ctx.r10.u64)
                   .u64();
}

// r3 = interface: no lobby, lists, callbacks, heaps or tag buffer. r3 = the reset slot's result.
PPC_FUNC_IMPL(__imp__sub_82366690) {
  const OnlineManagerRef m(ctx.r3.u32);
  for (uint32_t w : {4560u, 4564u, 4568u, 4572u}) rex::StoreU32(base, m + w, 0xFFFFFFFF);
  rex::StoreU32(base, m + 4644, kResetWord);
  for (uint32_t w : {4u, 8u, 20u, 4456u, 4460u, 4464u, 4468u, 4648u}) rex::StoreU32(base, m + w, 0);
  rex::StoreU8(base, kHeapCreated, 0);
  rex::StoreU8(base, kHeapCreated + 1, 0);
  rex::StoreU32(base, kSharedTagBuffer, 0);
  kManagerByte3660.Store(base, m, 0);
  kManagerReleased.Store(base, m, 0);
  for (uint32_t w : {4440u, 4444u, 4576u, 4640u}) rex::StoreU32(base, m + w, 0);
  kManagerByte4681.Store(base, m, 0);
  ctx.r3.u64 = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kResetSlot, 0u, 0u).u32();
}
