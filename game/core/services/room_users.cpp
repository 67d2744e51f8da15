// Room users and personas of the online manager: user count and names, name presence, the
// selected persona's user, the logged-in user's presence and numbers, and the room list's
// change callback.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kSelf = 0x73656C66;  // 'self'
constexpr uint32_t kEmptyText = 0x82010E58;
constexpr uint32_t kUnit = 0x82000B34;  // float

constexpr uint32_t kOwnNameSlot = 4;
constexpr uint32_t kUserCountSlot = 98;
constexpr uint32_t kUserNameSlot = 99;
constexpr uint32_t kPersonaNameSlot = 100;
constexpr uint32_t kInRoomSlot = 102;

constexpr uint32_t kPersonaUserName = 16;
constexpr uint32_t kItemName = 4;
constexpr uint32_t kSelfNumbers = 312;
constexpr uint32_t kChangeStatus = 12;
constexpr uint32_t kChangeUser = 20;

constexpr rex::Field<OnlineManager, uint8_t> kManagerMissSelector{4672};

uint32_t Slot(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t slot) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), slot).u32();
}
uint32_t SelfBlock(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::Call(ctx, base, sub_8240E778, kManagerLobby.Load(base, m), kSelf).u32();
}
// The selected persona's record, or 0.
uint32_t Persona(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  const uint32_t name = Slot(ctx, base, m, kPersonaNameSlot);
  if (name == 0) return 0;
  return rex::ppc::Call(ctx, base, sub_8240E9F8, kManagerLobby.Load(base, m), name).u32();
}
bool SameName(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  return rex::ppc::Call(ctx, base, sub_824065F0, a, b).u32() == 0;
}

}  // namespace

// Number of users in the room list of the manager r3.
PPC_FUNC_IMPL(__imp__sub_82369930) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82410F88, rex::LoadU32(base, m + kManagerRoomUsers));
}

// Name of room user r4 of the manager r3 (the empty text when there is none).
PPC_FUNC_IMPL(__imp__sub_82369938) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  ctx.r3.u64 = kEmptyText;
  if (index < 0 || index > static_cast<int32_t>(Slot(ctx, base, m, kUserCountSlot))) {
    ctx.r3.u64 = kEmptyText;
    return;
  }
  const uint32_t item =
      rex::ppc::Call(ctx, base, sub_82410F98, rex::LoadU32(base, m + kManagerRoomUsers), index)
          .u32();
  ctx.r3.u64 = item != 0 ? item + kItemName : kEmptyText;
}

// 1 when the manager r3 is in a room with a user named r4.
PPC_FUNC_IMPL(__imp__sub_82369A00) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (Slot(ctx, base, m, kInRoomSlot) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t users = static_cast<int32_t>(Slot(ctx, base, m, kUserCountSlot));
  for (int32_t i = 0; i < users; ++i) {
    const uint32_t user = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kUserNameSlot, i).u32();
    if (SameName(ctx, base, user, name)) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// User name of the selected persona of the manager r3, or 0.
PPC_FUNC_IMPL(__imp__sub_82369B48) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t persona = Persona(ctx, base, m);
  ctx.r3.u64 = persona != 0 ? persona + kPersonaUserName : 0;
}

// 1 when the selected persona is the logged-in user.
PPC_FUNC_IMPL(__imp__sub_82369AA8) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 = 0;
  if (kManagerLoggedIn.Load(base, m) == 0) return;
  const uint32_t persona = Persona(ctx, base, m);
  if (persona == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t own = Slot(ctx, base, m, kOwnNameSlot);
  ctx.r3.u64 = SameName(ctx, base, persona + kPersonaUserName, own) ? 1 : 0;
}

// 1 when the logged-in user is in the room of the manager r3.
PPC_FUNC_IMPL(__imp__sub_82369BD0) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 = 0;
  if (kManagerLobby.Load(base, m) == 0 || kManagerLoggedIn.Load(base, m) == 0) return;
  const uint32_t self = SelfBlock(ctx, base, m);
  if (self == 0 || Persona(ctx, base, m) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t users = static_cast<int32_t>(Slot(ctx, base, m, kUserCountSlot));
  const uint32_t list = rex::LoadU32(base, m + kManagerRoomUsers);
  for (int32_t i = 0; i < users; ++i) {
    const uint32_t item = rex::ppc::Call(ctx, base, sub_82410F98, list, i).u32();
    if (item != 0 && rex::LoadU32(base, item) == rex::LoadU32(base, self)) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// The four numbers of the logged-in user as floats into r4 (the unit value before login).
PPC_FUNC_IMPL(__imp__sub_82369DF0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  uint32_t self = 0;
  if (kManagerLoggedIn.Load(base, m) != 0) self = SelfBlock(ctx, base, m);
  for (uint32_t i = 0; i < 4; ++i) {
    const float v = self != 0 ? static_cast<float>(rex::LoadU8(base, self + kSelfNumbers + i))
                              : rex::LoadF32(base, kUnit);
    rex::StoreF32(base, out + 4 * i, v);
  }
}

// Change callback of the room list: r4 = change record, r5 = manager.
PPC_FUNC_IMPL(__imp__sub_82369F80) {
  const uint32_t change = ctx.r4.u32;
  const OnlineManagerRef m(ctx.r5.u32);
  if (kManagerUserRoomNumber.Load(base, m) == -1) return;
  const uint32_t user = rex::LoadU32(base, change + kChangeUser);
  const int32_t status = static_cast<int32_t>(rex::LoadU32(base, change + kChangeStatus));
  if (status == -1 && kManagerLoggedIn.Load(base, m) != 0) {
    const uint32_t self = SelfBlock(ctx, base, m);
    if (self != 0 && rex::LoadU32(base, user) == rex::LoadU32(base, self)) {
      const uint32_t callback = kManagerUserSetMiss.Load(base, m);
      const uint32_t result = kManagerMissSelector.Load(base, m) != 0 ? 3 : 0;
      if (callback != 0) {
        rex::ppc::CallAddress(ctx, base, callback, result,
                              kManagerUserSetMissContext.Load(base, m));
      }
      kManagerMissSelector.Store(base, m, 0);
      return;
    }
  }
  if (rex::ppc::Call(ctx, base, sub_82369B48, m).u32() == 0) return;
  if (Slot(ctx, base, m, kInRoomSlot) == 0) return;
  const uint32_t callback = kManagerRoomCallback.Load(base, m);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, 0u, kManagerRoomContext.Load(base, m),
                          status != 0 ? 3u : 2u, 0xFFFFFFFFu);
  }
}
