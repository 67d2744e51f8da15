// Start values of the globals that the initialisers from 0x825C5E38 to 0x825C6630 set: single
// floats, a byte converted from a float, flag bytes of a static array, the worker object at
// 0x826980D8, and the audio library's lock.
#include "game/core/globals/initialiser_families.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
// The worker object at 0x826980D8: its thread sub-object (+20 to +35) and its running flag (+36).
constexpr uint32_t kWorker = 0x826980D8;
constexpr uint32_t kWorkerThread = 20;
constexpr uint32_t kWorkerRunning = 36;

// The audio library's lock object: a word, then its critical section.
constexpr uint32_t kAudioLibraryLock = 0x826AE2B0;
constexpr uint32_t kAudioLibraryLockSection = 4;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C5E38) { StoreProduct(base, 0x82AB2050, 0x826950E8, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C5E58) { StoreProduct(base, 0x82AB203C, 0x826950E8, 0x82044498); }
PPC_FUNC_IMPL(__imp__sub_825C5F10) { StoreProduct(base, 0x82AB2034, 0x82695144, 0x820444B4); }
PPC_FUNC_IMPL(__imp__sub_825C5FE0) { CopyFloat(base, 0x82AB2014, 0x82AB2020); }
PPC_FUNC_IMPL(__imp__sub_825C6010) { StoreDifference(base, 0x82AB204C, 0x82695828, 0x82695824); }
PPC_FUNC_IMPL(__imp__sub_825C6030) { StoreDifference(base, 0x82AB201C, 0x82695838, 0x82695834); }
PPC_FUNC_IMPL(__imp__sub_825C6070) { StoreProduct(base, 0x82D13068, 0x82695AD8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C60B0) { StoreDifference(base, 0x82D13074, 0x82695B30, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C60D0) { StoreDifference(base, 0x82AB6F7C, 0x82695B34, 0x82044EF0); }
PPC_FUNC_IMPL(__imp__sub_825C6148) { StoreDifference(base, 0x82AB6F70, 0x82695B34, 0x82D13060); }
// A product converted toward zero to a 64-bit integer (saturating), of which the lowest byte is
// kept. The integer passes through the 8 bytes below the stack pointer, as the guest's does.
PPC_FUNC_IMPL(__imp__sub_825C6188) {
  const float product = F(base, 0x82695ADC) * F(base, 0x82044FD4);
  const uint32_t slot = ctx.r1.u32 - 16;
  rex::StoreU64(base, slot, static_cast<uint64_t>(rex::ppc::TruncToS64(product)));
  StoreByte(base, 0x82D13078, rex::LoadU8(base, slot + 7));
}
PPC_FUNC_IMPL(__imp__sub_825C6238) { StoreByteEvery(base, 0x82D14A84, 56, 10, 0); }
PPC_FUNC_IMPL(__imp__sub_825C62A0) { StoreProduct(base, 0x82D38574, 0x82697AB8, 0x820466B4); }
PPC_FUNC_IMPL(__imp__sub_825C6320) { CopyFloat(base, 0x82D2AE84, 0x82697B8C); }
PPC_FUNC_IMPL(__imp__sub_825C6358) { StoreProduct(base, 0x82D3856C, 0x82697B84, 0x8204692C); }
PPC_FUNC_IMPL(__imp__sub_825C6378) { StoreDifference(base, 0x82D2AE80, 0x82697B84, 0x82D3856C); }
// The worker object's thread and running flag start cleared; its exit function destroys it.
PPC_FUNC_IMPL(__imp__sub_825C6480) {
  FillWords(base, kWorker + kWorkerThread, 4, 0);
  StoreByte(base, kWorker + kWorkerRunning, 0);
  RegisterExit(ctx, base, 0x825C6990);
}
PPC_FUNC_IMPL(__imp__sub_825C6570) { RegisterExit(ctx, base, 0x825C6A38); }
PPC_FUNC_IMPL(__imp__sub_825C6630) {
  SetUpLock(ctx, base, kAudioLibraryLock + kAudioLibraryLockSection, 0x825C6B10);
}
