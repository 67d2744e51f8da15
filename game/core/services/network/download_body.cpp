// One step of a text download through a protocol module: the body is received into a buffer one
// byte larger than the announced size, and the finished text is refused when it starts with one
// of two error prefixes.
#include <cstdint>

#include "game/online/net_session_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

constexpr uint32_t kBodyBuffer = 4660;  // u32: the body buffer, 0 before it is allocated
constexpr uint32_t kRejectedPrefixes[] = {0x82046C88, 0x82046C80};

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

uint32_t TextLength(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU8(base, text + n) != 0) ++n;
  return n;
}

}  // namespace

// r3 = interface: -1 given up, 0 not finished, else the number of bytes of the finished text
// (a non-positive "done" answer of the module is passed back as it is).
PPC_FUNC_IMPL(__imp__sub_8236F258) {
  const rex::GuestRef<OnlineManager> m(ctx.r3.u32);
  const int16_t countdown = static_cast<int16_t>(kDownloadCountdown.Load(base, m) - 1);
  kDownloadCountdown.Store(base, m, countdown);
  if (countdown < 1) {
    ctx.r3.s64 = -1;
    return;
  }
  const uint32_t module = kDownloadModule.Load(base, m).address();
  Call(ctx, base, sub_824140B0, module);
  if (kDownloadSize.Load(base, m) <= 0) {
    const int32_t size = Call(ctx, base, sub_82413E38, module, FourCC("body")).s32();
    kDownloadSize.Store(base, m, size);
    if (size < 1) {
      ctx.r3.s64 = 0;
      return;
    }
  }
  const int32_t size = kDownloadSize.Load(base, m);
  if (rex::LoadU32(base, m + kBodyBuffer) == 0) {
    rex::StoreU32(base, m + kBodyBuffer,
                  Call(ctx, base, sub_823695F8, m, static_cast<uint32_t>(size) + 1).u32());
  }
  const uint32_t buffer = rex::LoadU32(base, m + kBodyBuffer);
  // Nothing is ever received into a buffer that could not be allocated.
  if (buffer == 0) {
    ctx.r3.s64 = -1;
    return;
  }
  int32_t received = kDownloadReceived.Load(base, m);
  const int32_t n = Call(ctx, base, sub_82414408, module, buffer + static_cast<uint32_t>(received),
                         1, size - received)
                        .s32();
  if (n < 0) {
    const int32_t done = Call(ctx, base, sub_82413E38, module, FourCC("done")).s32();
    if (done <= 0) {
      ctx.r3.s64 = done;
      return;
    }
  } else {
    received += n;
    kDownloadReceived.Store(base, m, received);
    if (received + 1 < size) {
      ctx.r3.s64 = 0;
      return;
    }
  }
  for (const uint32_t prefix : kRejectedPrefixes) {
    if (Call(ctx, base, sub_825A1518, buffer, prefix, TextLength(base, prefix)).s32() == 0) {
      ctx.r3.s64 = -1;
      return;
    }
  }
  rex::StoreU8(base, buffer + static_cast<uint32_t>(received), 0);
  ctx.r3.s64 = received;
}
