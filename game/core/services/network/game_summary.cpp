// The current game's summary for the front end, the own player's entry and parameters in it,
// and the own user record's structure, persona text and word.
#include <cstdint>

#include "game/core/services/network/lobby_request.h"
#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;
using services::lobby_request::Describe;
using services::lobby_request::kSelfPersona;
using services::lobby_request::Self;
using services::lobby_request::Structure;

namespace {

constexpr uint32_t kStatusSlot = 3;
constexpr uint32_t kCurrentGameIdSlot = 30;

// Current game record fields of the interface.
constexpr uint32_t kGameName = 36;
constexpr uint32_t kHostName = 88;
constexpr uint32_t kGameWordB = 104;
constexpr uint32_t kGameParameters = 236;
constexpr uint32_t kGameWordC = 384;
constexpr uint32_t kGameFlags = 388;
constexpr uint32_t kGameWordA = 396;
constexpr uint32_t kGamePlayerCount = 556;
constexpr uint32_t kGamePlayers = 564;
constexpr uint32_t kGamePlayerSize = 140;
constexpr uint32_t kPlayerName = 4;
constexpr uint32_t kPlayerParameters = 104;
constexpr uint32_t kSecondGameText = 4184;
constexpr uint32_t kSetupWords = 4416;
constexpr uint32_t kRankedGameFlag = 0x40000;

// Own user record ("self" block) fields.
constexpr uint32_t kSelfWord = 36;
constexpr uint32_t kSelfStructure = 40;

}  // namespace

// r3 = interface, r4 = `GameSettings` to fill from the current game. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_823682A0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 9 * 4);
  const uint32_t numbers = frame.local();
  Call(ctx, base, sub_82366438, numbers, m + kGameParameters);
  rex::StoreU32(base, out + 4, m + kGameName);
  rex::StoreU32(base, out + 8, m + kSecondGameText);
  rex::StoreU32(base, out + 12, 0);
  rex::StoreU32(base, out + 16, m + kHostName);
  rex::StoreU32(base, out + 20, rex::LoadU32(base, m + kGameWordB));
  rex::StoreU32(base, out, rex::LoadU32(base, m + kGameWordA));
  rex::StoreU32(base, out + 28, rex::LoadU32(base, m + kGameWordC));
  rex::StoreU8(base, out + 69, (rex::LoadU32(base, m + kGameFlags) & kRankedGameFlag) ? 1 : 0);
  for (uint32_t i = 0; i < 8; ++i) {
    rex::StoreU32(base, out + 36 + 4 * i, rex::LoadU32(base, numbers + 4 * i));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    rex::StoreU32(base, out + 72 + 4 * i, rex::LoadU32(base, m + kSetupWords + 4 * i));
  }
  ctx.r3.u64 = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kStatusSlot).u32();
}

// r3 = interface, r4 = descriptor or 0, r5 = 32-byte record or 0: the own player's parameters
// in the current game. r3 = 1 when its parameter text held numbers.
PPC_FUNC_IMPL(__imp__sub_82368150) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t descriptor = ctx.r4.u32;
  const uint32_t out = ctx.r5.u32;
  if (kManagerInGame.Load(base, m) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t empty = frame.local(12);
  rex::StoreU8(base, empty, 0);
  uint32_t parameters = empty;
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, m + kGamePlayerCount));
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t player = m + kGamePlayers + kGamePlayerSize * static_cast<uint32_t>(j);
    if (Call(ctx, base, sub_824065F0, player + kPlayerName, m + kManagerOwnName).u32() == 0) {
      parameters = player + kPlayerParameters;
      break;
    }
  }
  const uint32_t held = Call(ctx, base, sub_823664D8, frame.local(0), parameters).u32() & 0xFF;
  if (descriptor != 0) {
    const Structure s = Describe(ctx, base, descriptor);
    Call(ctx, base, sub_82404EF8, parameters, s.format, s.data, s.size);
  }
  if (out != 0) {
    rex::StoreU32(base, out + 4, m + kGameName);
    rex::StoreU32(base, out,
                  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kCurrentGameIdSlot).u32());
    rex::StoreU32(base, out + 8, 0);
    for (uint32_t i = 0; i < 4; ++i) {
      rex::StoreU32(base, out + 16 + 4 * i, rex::LoadU32(base, m + kSetupWords + 4 * i));
    }
  }
  ctx.r3.u64 = held;
}

// r3 = interface, r4 = descriptor: fills its data block from the own user record's structure
// text. r3 = 1 when filled.
PPC_FUNC_IMPL(__imp__sub_82369EC8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const Structure s = Describe(ctx, base, ctx.r4.u32);
  const uint32_t self = Self(ctx, base, m);
  if (self == 0 || rex::LoadU8(base, self + kSelfStructure) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Call(ctx, base, sub_82404EF8, self + kSelfStructure, s.format, s.data, s.size);
  ctx.r3.u64 = 1;
}

// r3 = interface: the own persona text, or 0 when logged out or empty.
PPC_FUNC_IMPL(__imp__sub_823699B0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t self = Self(ctx, base, m);
  ctx.r3.u64 = (self != 0 && rex::LoadU8(base, self + kSelfPersona) != 0) ? self + kSelfPersona : 0;
}

// r3 = interface, r4 = output word: the own record's word (0 when logged out). r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8236E130) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  const uint32_t self = Self(ctx, base, m);
  rex::StoreU32(base, out, self != 0 ? rex::LoadU32(base, self + kSelfWord) : 0);
  ctx.r3.u64 = 1;
}
