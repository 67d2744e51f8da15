// Lobby text requests and values of the online manager: the chat message, the request from the
// shared tag buffer, configuration values, the "perd" flag, the number-list codecs, the
// status-text parser and the pop of the arbitrary-message queue.
#include <cstdint>

#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kMesg = 0x6D657367;  // 'mesg'
constexpr uint32_t kPerd = 0x70657264;  // 'perd'
constexpr uint32_t kConf = 0x636F6E66;  // 'conf'

constexpr uint32_t kPerdFlagKey = 0x82046AA8;
constexpr uint32_t kConfTemplateKey = 0x82046ABC;
constexpr uint32_t kConfTextKey = 0x82046AC8;
constexpr uint32_t kConfNumberKey = 0x82046A84;
constexpr uint32_t kChatTextKey = 0x82046AE0;
constexpr uint32_t kChatRecipientKey = 0x82046AF0;
constexpr uint32_t kChatFlagsKey = 0x82046AD8;
constexpr uint32_t kChatFlags = 0x42000008;
constexpr uint32_t kStatusDelimiters = 0x82046B14;
constexpr uint32_t kWordFormat = 0x82046A80;
constexpr uint32_t kNumberDelimiters = 0x8203AEEC;
constexpr uint32_t kEmptyText = 0x82010E58;

constexpr uint32_t kSendFromBufferOffset = 452;  // class-table byte offset of slot 113
constexpr rex::Field<OnlineManager, int32_t> kManagerConfNumber{4644};
constexpr uint32_t kTemplateSize = 128;
constexpr uint32_t kWordTextSize = 32;
constexpr uint32_t kEncodedWords = 9;
constexpr uint32_t kPieceSize = 256;
constexpr uint32_t kDecodedNumbers = 3;

// Status-text receiver.
constexpr uint32_t kReceiverForward = 8;
constexpr uint32_t kReceiverForwardContext = 12;
constexpr uint32_t kReceiverValueSlot = 5;

// Arbitrary-message queue.
constexpr uint32_t kQueue = 0x82D2A9E8;
constexpr uint32_t kQueueEntrySize = 136;
constexpr uint32_t kQueueCount = 0x82D2AE28;

uint32_t TagBuffer(const uint8_t* base) { return rex::LoadU32(base, kSharedTagBuffer); }

uint32_t Length(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU8(base, text + n) != 0) ++n;
  return n;
}

// The value address of a key in one of the lobby's blocks, 0 when the block or the key is absent.
uint32_t BlockValue(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t selector,
                    uint32_t key) {
  const uint32_t block =
      rex::ppc::Call(ctx, base, sub_8240E778, kManagerLobby.Load(base, m), selector).u32();
  if (block == 0) return 0;
  return rex::ppc::Call(ctx, base, sub_82403840, block, key).u32();
}

}  // namespace

// Chat message: r3 = manager, r4 = recipient name, r5 = message text. r3 = what the status-changed
// operation answers.
PPC_FUNC_IMPL(__imp__sub_823684D0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t recipient = ctx.r4.u32;
  const uint32_t message = ctx.r5.u32;
  const uint32_t buffer = TagBuffer(base);
  rex::StoreU8(base, buffer, 0);
  rex::ppc::Call(ctx, base, sub_82405FE0, buffer, kSharedTagBufferSize, kChatTextKey, message);
  rex::ppc::Call(ctx, base, sub_82405FE0, buffer, kSharedTagBufferSize, kChatRecipientKey,
                 recipient);
  rex::ppc::Call(ctx, base, sub_82403C98, buffer, kSharedTagBufferSize, kChatFlagsKey, kChatFlags);
  rex::ppc::Call(ctx, base, sub_8240E350, kManagerLobby.Load(base, m), kMesg, buffer, 0u, 0u);
  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerStatusChangedSlot);
}

// Empties the shared tag buffer and hands it to the manager's request operation (slot 113).
PPC_FUNC_IMPL(__imp__sub_82367A60) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t buffer = TagBuffer(base);
  rex::StoreU8(base, buffer, 0);
  rex::ppc::CallVirtualOffset(ctx, base, m.address(), kSendFromBufferOffset, buffer);
}

// 1 when the "perd" flag value is 1 (or missing).
PPC_FUNC_IMPL(__imp__sub_823670C8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t value = BlockValue(ctx, base, m, kPerd, kPerdFlagKey);
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82403C00, value, 1u).s32() == 1 ? 1 : 0;
}

// Formats the configuration template with the manager's number: r3 = manager, r4 = output, r5 =
// its size.
PPC_FUNC_IMPL(__imp__sub_82367120) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kTemplateSize);
  const uint32_t format = frame.local();
  const uint32_t value = BlockValue(ctx, base, m, kConf, kConfTemplateKey);
  rex::ppc::Call(ctx, base, sub_82404528, value, format, kTemplateSize, kEmptyText);
  rex::ppc::Call(ctx, base, sub_8259DA78, out, size, format, kManagerConfNumber.Load(base, m));
}

// Configuration text and number: r3 = manager, r4 = output, r5 = its size, r6 = address of the
// number (-1 when missing).
PPC_FUNC_IMPL(__imp__sub_82367188) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  const uint32_t number_at = ctx.r6.u32;
  uint32_t value = BlockValue(ctx, base, m, kConf, kConfTextKey);
  rex::ppc::Call(ctx, base, sub_82404528, value, out, size, kEmptyText);
  value = BlockValue(ctx, base, m, kConf, kConfNumberKey);
  rex::StoreU32(base, number_at, rex::ppc::Call(ctx, base, sub_82403C00, value, -1).u32());
}

// Number-list encoder: r3 = nine words, r4 = output: the words formatted one after another.
PPC_FUNC_IMPL(__imp__sub_823663B0) {
  const uint32_t words = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kWordTextSize);
  const uint32_t local = frame.local();
  rex::StoreU8(base, out, 0);
  uint32_t end = out;
  for (uint32_t i = 0; i < kEncodedWords; ++i) {
    rex::ppc::Call(ctx, base, sub_8259D1B0, local, kWordFormat, rex::LoadU32(base, words + 4 * i));
    for (uint32_t k = 0;; ++k) {
      const uint8_t c = rex::LoadU8(base, local + k);
      rex::StoreU8(base, end, c);
      if (c == 0) break;
      ++end;
    }
  }
}

// Number-list decoder: r3 = three outputs, r4 = text. r3 = 0 for an empty text (all -1), else 1.
// Outputs without a piece of their own get -1.
PPC_FUNC_IMPL(__imp__sub_823664D8) {
  const uint32_t outputs = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  const uint32_t length = Length(base, text);
  if (length == 0) {
    for (uint32_t i = 0; i < kDecodedNumbers; ++i) rex::StoreU32(base, outputs + 4 * i, 0xFFFFFFFF);
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, kPieceSize);
  const uint32_t piece = frame.local();
  uint32_t position = 0;
  for (uint32_t i = 0; i < kDecodedNumbers; ++i) {
    uint32_t token = 0;
    if (position <= length) {
      uint32_t k = 0;
      for (; k + 1 < kPieceSize && position + k < length; ++k) {
        rex::StoreU8(base, piece + k, rex::LoadU8(base, text + position + k));
      }
      rex::StoreU8(base, piece + k, 0);
      token = rex::ppc::Call(ctx, base, sub_8259DBE0, piece, kNumberDelimiters).u32();
    }
    if (token == 0) {
      rex::StoreU32(base, outputs + 4 * i, 0xFFFFFFFF);
      position = length + 1;
      continue;
    }
    rex::StoreU32(base, outputs + 4 * i, rex::ppc::Call(ctx, base, sub_8259DBD0, token).u32());
    position += Length(base, token) + 1;
  }
  ctx.r3.u64 = 1;
}

// Status-text parser: r3 = enable (low byte), r4 = text, r5 = receiver. Key and value tokens
// after the first word go to the receiver's slot 5 as (value, key, key length). r3 = 1 when
// handled.
PPC_FUNC_IMPL(__imp__sub_8236A118) {
  const bool enabled = ctx.r3.u8 != 0;
  const uint32_t text = ctx.r4.u32;
  const uint32_t receiver = ctx.r5.u32;
  if (!enabled) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t forward = rex::LoadU32(base, receiver + kReceiverForward);
  if (forward != 0) {
    rex::ppc::CallAddress(ctx, base, forward, text,
                          rex::LoadU32(base, receiver + kReceiverForwardContext));
    ctx.r3.u64 = 1;
    return;
  }
  if (rex::LoadU8(base, text) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t rest = text;
  if (rex::LoadU8(base, rest) != ' ') {
    while (rex::LoadU8(base, rest) != 0 && rex::LoadU8(base, rest) != ' ') ++rest;
  }
  if (rex::LoadU8(base, rest) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ++rest;
  uint32_t key = rex::ppc::Call(ctx, base, sub_8259DBE0, rest, kStatusDelimiters).u32();
  while (key != 0) {
    const uint32_t value = rex::ppc::Call(ctx, base, sub_8259DBE0, 0u, kStatusDelimiters).u32();
    rex::ppc::CallVirtualSlot(ctx, base, receiver, kReceiverValueSlot, value, key,
                              Length(base, key));
    key = rex::ppc::Call(ctx, base, sub_8259DBE0, 0u, kStatusDelimiters).u32();
  }
  ctx.r3.u64 = 1;
}

// Pops the newest arbitrary message: r4 = three outputs (data address, length, type). r3 = 1, or 0
// for an empty queue.
PPC_FUNC_IMPL(__imp__sub_82367CF0) {
  const uint32_t outputs = ctx.r4.u32;
  const uint32_t count = rex::LoadU32(base, kQueueCount);
  if (count == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t entry = kQueue + kQueueEntrySize * (count - 1);
  rex::StoreU32(base, outputs + 0, entry + 8);
  rex::StoreU32(base, outputs + 4, rex::LoadU32(base, entry + 4));
  rex::StoreU32(base, outputs + 8, rex::LoadU32(base, entry));
  rex::StoreU32(base, kQueueCount, count - 1);
  ctx.r3.u64 = 1;
}
