// Storage messages: a template chosen by its id through the game's text lookup, with positional
// arguments, written into a ring of five buffers; and the error results (result kind 27) that
// carry such a message and a list of item texts.
#include <string>
#include <vector>

#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kMessageRing = 0x82D3E6F0;  // five buffers of 1024 UTF-16 units
constexpr uint32_t kRingIndex = 0x82D40EF8;
constexpr uint32_t kRingBuffers = 5;
constexpr uint32_t kBufferUnits = 1024;
constexpr uint32_t kOneArgumentTypes = 0x8207BFA0, kTwoArgumentTypes = 0x8207C0C8;
constexpr uint32_t kResultError = 27;
constexpr uint32_t kGenericMessage = 9;
constexpr uint32_t kMostItems = 16;

struct Argument {
  uint8_t type = 0;
  uint32_t value = 0;
};

// The message `id` with its arguments into the next ring buffer; 0 when it has no template.
uint32_t Format(PPCContext& ctx, uint8_t* base, uint32_t id, const std::vector<Argument>& args) {
  const uint32_t text = ppc::CallAddress(ctx, base, LoadU32(base, kTextLookupHolder), id).u32();
  if (text == 0) return 0;
  const uint32_t index = LoadU32(base, kRingIndex) % kRingBuffers;
  const uint32_t out = kMessageRing + 2 * kBufferUnits * index;
  uint32_t at = 0;
  auto put = [&](uint16_t unit) {
    if (at + 1 < kBufferUnits) StoreU16(base, out + 2 * at++, unit);
  };
  for (uint32_t i = 0;; ++i) {
    const uint16_t unit = LoadU16(base, text + 2 * i);
    if (unit == 0) break;
    if (unit == '%') {
      const uint16_t digit = LoadU16(base, text + 2 * (i + 1));
      if (digit >= '1' && digit <= '9') {
        ++i;
        const uint32_t n = digit - '1';
        if (n < args.size()) {
          const Argument& a = args[n];
          if (a.type == 'd') {
            const int64_t v = static_cast<int32_t>(a.value);
            const std::string digits = std::to_string(v);
            for (char c : digits) put(static_cast<uint16_t>(c));
          } else if (a.value != 0) {
            for (uint32_t k = 0; LoadU16(base, a.value + 2 * k); ++k)
              put(LoadU16(base, a.value + 2 * k));
          }
        }
      }
      continue;  // a '%' before anything but a digit 1..9 is dropped
    }
    if (unit == '"') continue;
    put(unit);
  }
  StoreU16(base, out + 2 * at, 0);
  StoreU32(base, kRingIndex, (index + 1) % kRingBuffers);
  return out;
}

void Items(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t value) {
  uint32_t count = 0;
  if (value != 0) {
    uint32_t v;
    do {
      const uint32_t id = value & 0xFF;
      StoreU32(base, block + 0x1C + 8 * count, id);
      StoreU32(base, block + 0x20 + 8 * count, Format(ctx, base, id, {}));
      ++count;
      v = value;
      value = static_cast<uint32_t>(static_cast<int32_t>(value) >> 8);
    } while (v > 255 && count < kMostItems);
  }
  StoreU32(base, block + 0x18, count);
}

void ErrorResult(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t id, uint32_t value,
                 const std::vector<Argument>& args) {
  for (uint32_t i = 0; i < kResultWords; ++i) StoreU32(base, block + 4 * i, 0);
  StoreU32(base, block + 4, kResultError);
  StoreU32(base, block + 0x10, id);
  StoreU32(base, block + 0x14, Format(ctx, base, id, args));
  Items(ctx, base, block, value);
}

// The arguments of a type string, taken in order from `next`.
template <typename Next>
std::vector<Argument> Arguments(const uint8_t* base, uint32_t types, Next next) {
  std::vector<Argument> args;
  for (uint32_t i = 0; types != 0 && LoadU8(base, types + i); ++i) {
    Argument a{LoadU8(base, types + i), 0};
    if (a.type == 'd' || a.type == 's' || a.type == 'p') a.value = next();
    if (a.type == 'c') a.value = next() & 0xFF;
    args.push_back(a);
  }
  return args;
}

}  // namespace

// (id, type string, arguments...) -> the formatted text, or 0.
PPC_FUNC_IMPL(__imp__sub_82090C60) {
  ppc::ArgReader args(ctx, base);
  const uint32_t id = args.u32();
  const uint32_t types = args.u32();
  const std::vector<Argument> list = Arguments(base, types, [&] { return args.u32(); });
  ctx.r3.u64 = Format(ctx, base, id, list);
}

// Error result with message 9: (block, ignored, value).
PPC_FUNC_IMPL(__imp__sub_82090F98) {
  ErrorResult(ctx, base, ctx.r3.u32, kGenericMessage, ctx.r5.u32, {});
}

// Error result with a message id and one argument: (block, id, value, argument).
PPC_FUNC_IMPL(__imp__sub_82091018) {
  const uint32_t block = ctx.r3.u32, id = ctx.r4.u32, value = ctx.r5.u32, arg = ctx.r6.u32;
  const uint32_t given[] = {arg};
  uint32_t k = 0;
  ErrorResult(ctx, base, block, id, value,
              Arguments(base, kOneArgumentTypes, [&] { return k < 1 ? given[k++] : 0u; }));
}

// Error result with a message id and two arguments: (block, id, value, argument 1, argument 2).
PPC_FUNC_IMPL(__imp__sub_8209A418) {
  const uint32_t block = ctx.r3.u32, id = ctx.r4.u32, value = ctx.r5.u32;
  const uint32_t given[] = {ctx.r6.u32, ctx.r7.u32};
  uint32_t k = 0;
  ErrorResult(ctx, base, block, id, value,
              Arguments(base, kTwoArgumentTypes, [&] { return k < 2 ? given[k++] : 0u; }));
}

// Item list from the bytes of a value, lowest first: (block, value).
PPC_FUNC_IMPL(__imp__sub_820910A0) { Items(ctx, base, ctx.r3.u32, ctx.r4.u32); }
