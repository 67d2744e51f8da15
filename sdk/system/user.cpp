// The system library's user calls: the signed-in player's name, sign-in state, id and
// privileges, and the user contexts and properties the title hands to the system.
#include "rex/kernel/user.h"

#include <cstring>
#include <vector>

#include "rex/kernel/xam_call.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/crt/guest_text.h"
#include "skarvel_pch.h"

using namespace rex;

// XamUserGetName: r3 user index, r4 buffer, r5 its size in bytes. The name, cut to fit, with
// its terminator; r3 = 0, or 1317 for a user index nobody is signed in at.
PPC_FUNC_IMPL(__imp__sub_825AEB40) {
  constexpr sdk::crt::Routine kRoutine{"XamUserGetName", 0x825AEB40};
  const uint32_t user = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  uint32_t result = 0;
  if (!kernel::IsUserSignedIn(user)) {
    result = kernel::kErrorNoSuchUser;
  } else if (!buffer || size == 0) {
    result = kernel::kErrorInvalidParameter;
  } else {
    std::string name = kernel::SignedInUserName();
    if (name.size() >= size) name.resize(size - 1);
    sdk::crt::WriteText(base, buffer, name, kRoutine);
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}

// XamUserGetSigninState: r3 user index; r3 = 0 not signed in, 1 signed in locally, 2 online.
PPC_FUNC_IMPL(__imp__sub_825AEB48) { ctx.r3.u64 = kernel::UserSignInState(ctx.r3.u32); }

// The privilege check: r3 user index, r4 privilege number, r5 address of the answer word
// (1 = granted). The signed-in player has every privilege; for an index nobody is signed in at
// the answer is 0 and r3 = 1317.
PPC_FUNC_IMPL(__imp__sub_825AEB50) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t answer_out = ctx.r5.u32;
  const bool signed_in = kernel::IsUserSignedIn(user);
  if (answer_out) StoreU32(base, answer_out, signed_in ? 1 : 0);
  ctx.r3.u64 = kernel::FinishCall(base, 0, signed_in ? 0 : kernel::kErrorNoSuchUser);
}

// XamUserGetXUID: r3 user index, r4 address of the 8-byte id. r3 = 0 with the id written, or
// 1317 (nothing written) for an index nobody is signed in at.
PPC_FUNC_IMPL(__imp__sub_825AECE0) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t xuid_out = ctx.r4.u32;
  uint32_t result = 0;
  if (!kernel::IsUserSignedIn(user)) {
    result = kernel::kErrorNoSuchUser;
  } else if (!xuid_out) {
    result = kernel::kErrorInvalidParameter;
  } else {
    StoreU64(base, xuid_out, kernel::SignedInUserXuid());
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}

// XUserSetContext, the system message that sets a user context: r3 user index, r4 context id,
// r5 value. r3 = 0, or 1317 for an index nobody is signed in at.
PPC_FUNC_IMPL(__imp__sub_825AEA88) {
  const uint32_t user = ctx.r3.u32;
  uint32_t result = kernel::kErrorNoSuchUser;
  if (kernel::IsUserSignedIn(user)) {
    kernel::SetUserContext(user, ctx.r4.u32, ctx.r5.u32);
    result = 0;
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}

// XUserSetProperty, the system message that sets a user property: r3 user index, r4 property
// id, r5 the value's size in bytes, r6 the value. r3 = 0, or 1317 for an index nobody is signed
// in at.
PPC_FUNC_IMPL(__imp__sub_825AEAE0) {
  constexpr sdk::crt::Routine kRoutine{"XUserSetProperty", 0x825AEAE0};
  const uint32_t user = ctx.r3.u32;
  const uint32_t property = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  const uint32_t value = ctx.r6.u32;
  uint32_t result = kernel::kErrorNoSuchUser;
  if (kernel::IsUserSignedIn(user)) {
    if (size && !value) {
      result = kernel::kErrorInvalidParameter;
    } else {
      std::vector<uint8_t> bytes(size);
      if (size) {
        sdk::crt::CheckRange(value, size, kRoutine);
        std::memcpy(bytes.data(), GuestToHost(base, value), size);
      }
      kernel::SetUserProperty(user, property, std::move(bytes));
      result = 0;
    }
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}
