// Debug message channels: 64 channels that can be switched on and off and 8 output handlers; a
// message on a switched-on channel is formatted once and handed to every switched-on handler.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kHandlers = 0x826A1C20;  // 8 × 12 bytes
constexpr uint32_t kHandlerCount = 8;
constexpr uint32_t kHandlerSize = 12;
constexpr uint32_t kHandlerWord = 0;
constexpr uint32_t kHandlerFunction = 4;
constexpr uint32_t kHandlerOn = 8;

constexpr uint32_t kChannels = 0x826A1C80;  // 64 × 8 bytes
constexpr uint32_t kChannelCount = 64;
constexpr uint32_t kChannelSize = 8;
constexpr uint32_t kChannelWord = 0;
constexpr uint32_t kChannelOn = 4;
constexpr uint32_t kChannelGrouped = 5;

constexpr uint32_t kInitialised = 0x82D397D4;  // u8

constexpr uint32_t kMessageBufferSize = 2048;
constexpr uint32_t kAllChannels = 0;
constexpr uint32_t kGroupChannels = 1;

uint32_t Handler(uint32_t k) { return kHandlers + kHandlerSize * k; }
uint32_t Channel(uint32_t c) { return kChannels + kChannelSize * c; }

}  // namespace

// Initialises the facility once: everything off, handlers 6 and 7 and channels 32..63 cleared,
// channel 2 on, and handler 1 on when it has a function.
PPC_FUNC_IMPL(__imp__sub_824248C8) {
  if (rex::LoadU8(base, kInitialised) != 0) return;
  rex::StoreU8(base, kInitialised, 1);
  for (uint32_t k = 0; k < kHandlerCount; ++k) rex::StoreU8(base, Handler(k) + kHandlerOn, 0);
  for (uint32_t c = 0; c < kChannelCount; ++c) rex::StoreU8(base, Channel(c) + kChannelOn, 0);
  for (uint32_t k = 6; k < kHandlerCount; ++k) {
    rex::StoreU32(base, Handler(k) + kHandlerWord, 0);
    rex::StoreU32(base, Handler(k) + kHandlerFunction, 0);
  }
  for (uint32_t c = 32; c < kChannelCount; ++c) {
    rex::StoreU32(base, Channel(c) + kChannelWord, 0);
    rex::StoreU8(base, Channel(c) + kChannelGrouped, 0);
  }
  rex::StoreU8(base, Channel(2) + kChannelOn, 1);
  if (rex::LoadU32(base, Handler(1) + kHandlerFunction) != 0) {
    rex::StoreU8(base, Handler(1) + kHandlerOn, 1);
  }
}

// Lets the next initialisation run again.
PPC_FUNC_IMPL(__imp__sub_82424700) { rex::StoreU8(base, kInitialised, 0); }

// Sends a message: r3 = channel, r4 = format, r5 = argument list.
PPC_FUNC_IMPL(__imp__sub_82424710) {
  const uint32_t channel = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  const uint32_t arguments = ctx.r5.u32;
  if (rex::LoadU8(base, Channel(channel) + kChannelOn) == 0) return;
  rex::ppc::GuestStackFrame frame(ctx, base, kMessageBufferSize);
  const uint32_t buffer = frame.local();
  rex::ppc::Call(ctx, base, sub_8259F9E8, buffer, kMessageBufferSize, format, arguments);
  for (uint32_t k = 0; k < kHandlerCount; ++k) {
    const uint32_t function = rex::LoadU32(base, Handler(k) + kHandlerFunction);
    if (rex::LoadU8(base, Handler(k) + kHandlerOn) == 0 || function == 0) continue;
    rex::ppc::CallAddress(ctx, base, function, channel, buffer);
  }
}

// Switches channels: r3 = code (0 all, 1 the group, other: that channel), r4 = on.
PPC_FUNC_IMPL(__imp__sub_82424688) {
  const uint32_t code = ctx.r3.u32;
  const uint8_t on = ctx.r4.u32 != 0 ? 1 : 0;
  if (code == kAllChannels || code == kGroupChannels) {
    for (uint32_t c = 0; c < kChannelCount; ++c) {
      if (code == kGroupChannels && rex::LoadU8(base, Channel(c) + kChannelGrouped) == 0) continue;
      rex::StoreU8(base, Channel(c) + kChannelOn, on);
    }
    return;
  }
  rex::StoreU8(base, Channel(code) + kChannelOn, on);
}

// Second entry of the channel switch.
PPC_FUNC_IMPL(__imp__sub_82424838) {
  rex::ppc::Call(ctx, base, sub_82424688, ctx.r3.u32, ctx.r4.u32);
}

// Channel r3's word: set to r4, and read.
PPC_FUNC_IMPL(__imp__sub_82424858) {
  rex::StoreU32(base, Channel(ctx.r3.u32) + kChannelWord, ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_82424870) {
  ctx.r3.u64 = rex::LoadU32(base, Channel(ctx.r3.u32) + kChannelWord);
}

// Installs handler r3: word r4, function r5.
PPC_FUNC_IMPL(__imp__sub_824247F0) {
  rex::StoreU32(base, Handler(ctx.r3.u32) + kHandlerWord, ctx.r4.u32);
  rex::StoreU32(base, Handler(ctx.r3.u32) + kHandlerFunction, ctx.r5.u32);
}

// Switches handler r3 by the low byte of r4.
PPC_FUNC_IMPL(__imp__sub_82424668) {
  rex::StoreU8(base, Handler(ctx.r3.u32) + kHandlerOn, ctx.r4.u8);
}

// Switches handler r3 by the low byte of r4 when it has a function.
PPC_FUNC_IMPL(__imp__sub_824247A0) {
  if (rex::LoadU32(base, Handler(ctx.r3.u32) + kHandlerFunction) == 0) return;
  rex::StoreU8(base, Handler(ctx.r3.u32) + kHandlerOn, ctx.r4.u8);
}

// Calls handler r3's function with (r4, r5) when it has one.
PPC_FUNC_IMPL(__imp__sub_82424888) {
  const uint32_t function = rex::LoadU32(base, Handler(ctx.r3.u32) + kHandlerFunction);
  if (function == 0) return;
  rex::ppc::CallAddress(ctx, base, function, ctx.r4.u32, ctx.r5.u32);
}

// Handler: writes the text r4 to the debugger output.
PPC_FUNC_IMPL(__imp__sub_82424990) { rex::ppc::Call(ctx, base, sub_825B3AA8, ctx.r4.u32); }
