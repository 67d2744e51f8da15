// The client's handler of save loading (operation state 16): it reads the save header, checks
// it against the file's size and its own CRC, gets buffers from the game when it has none, reads
// block A and block B (or the whole file in raw mode) and verifies both CRCs before telling the
// worker whether the data is good.
#include "game/core/storage/handler_steps.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kPostLoadSlot = 5, kReadSlot = 14, kSeekSlot = 16;
constexpr uint32_t kProvideBuffersSlot = 5, kCheckRawSlot = 6;  // `StorageUiCallbacks`
constexpr uint32_t kReportBlock = 0xEC, kFileSize = 0x10C, kDescriptor = 0x140, kOpenFile = 0x154,
                   kHeader = 0x158, kSizeA = 0x160, kSizeB = 0x164, kBlockA = 0x174,
                   kBlockB = 0x178, kRawMode = 0x180, kBuffersAnswer = 0x184;
constexpr uint32_t kHeaderSize = 28;
constexpr uint32_t kMagic = 0x4D433032;  // "MC02"
constexpr uint32_t kCloseAfterLoading = 2, kDataGood = 6, kDataBad = 7;
constexpr uint32_t kFromCurrent = 1;

uint32_t Word(const uint8_t* base, ClientRef c, uint32_t offset) {
  return LoadU32(base, c + offset);
}

uint32_t Crc(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t length) {
  return ppc::Call(ctx, base, sub_82094760, 0u, buffer, length).u32();
}

// The header matches the file's size, has the magic and its own CRC.
bool HeaderValid(PPCContext& ctx, uint8_t* base, ClientRef c) {
  const uint32_t header = c + kHeader;
  return LoadU32(base, header + 4) == Word(base, c, kFileSize) && LoadU32(base, header) == kMagic &&
         Crc(ctx, base, header, 24) == LoadU32(base, header + 24);
}

void Read(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t buffer, uint32_t size) {
  ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kReadSlot, Word(base, c, kOpenFile), buffer,
                       size);
}

void Reply(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t value) {
  ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kServiceReplySlot, value, 0u);
}

void FinishReading(PPCContext& ctx, uint8_t* base, ClientRef c) {
  kStepWord.Store(base, c, 0);
  Reply(ctx, base, c, kCloseAfterLoading);
  StoreU32(base, c + kOpenFile, 0);
}

// The game's buffers for the blocks; its answer is kept (0 = provided).
void AskForBuffers(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t size_a, uint32_t size_b) {
  StoreU32(base, c + kBuffersAnswer,
           ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, c), kProvideBuffersSlot,
                                c + kReportBlock, size_a, size_b, c + kBlockA, c + kBlockB)
               .u32());
}

void HeaderRead(PPCContext& ctx, uint8_t* base, ClientRef c) {
  if (!HeaderValid(ctx, base, c)) return FinishReading(ctx, base, c);
  const uint32_t size_a = Word(base, c, kSizeA), size_b = Word(base, c, kSizeB);
  // An answer kept from an earlier load must not stop this one: only this load's answer counts.
  StoreU32(base, c + kBuffersAnswer, 0);
  if (Word(base, c, kBlockA) == 0 && Word(base, c, kBlockB) == 0) {
    AskForBuffers(ctx, base, c, size_a, size_b);
  }
  if (Word(base, c, kBuffersAnswer) == 1) {
    FinishReading(ctx, base, c);
  } else if (size_a != 0 && Word(base, c, kBlockA) != 0) {
    kStepWord.Store(base, c, 5);
    Read(ctx, base, c, Word(base, c, kBlockA), size_a);
  } else if (size_b != 0 && Word(base, c, kBlockB) != 0) {
    kStepWord.Store(base, c, 6);
    ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kSeekSlot, Word(base, c, kOpenFile), size_a,
                         kFromCurrent);
  } else {
    FinishReading(ctx, base, c);
  }
}

uint32_t Verdict(PPCContext& ctx, uint8_t* base, ClientRef c) {
  if (Word(base, c, kBuffersAnswer) != 0) return kDataBad;
  if (Word(base, c, kRawMode) != 0) {
    return ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, c), kCheckRawSlot,
                                Word(base, c, kBlockB))
                       .u32() == 0
               ? kDataGood
               : kDataBad;
  }
  if (!HeaderValid(ctx, base, c)) return kDataBad;
  bool good = true;
  const uint32_t a = Word(base, c, kBlockA), b = Word(base, c, kBlockB);
  if (a != 0 && Crc(ctx, base, a, Word(base, c, kSizeA)) != LoadU32(base, c + kHeader + 16)) {
    good = false;
  }
  if (b != 0 && Crc(ctx, base, b, Word(base, c, kSizeB)) != LoadU32(base, c + kHeader + 20)) {
    good = false;
  }
  return good ? kDataGood : kDataBad;
}

}  // namespace

// State 16: (client, result).
PPC_FUNC_IMPL(__imp__sub_820932C0) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  switch (ResultWord(base, result, 4)) {
    case 28:
      StoreU32(base, c + kFileSize, ResultWord(base, result, 0x58));
      break;
    case 14:
      ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kPostLoadSlot, c + kClientDevice,
                           c + kDescriptor);
      break;
    case 15:
      StoreU32(base, c + kOpenFile, ResultWord(base, result, 0x84));
      break;
    case 29:
      if (Word(base, c, kRawMode) == 0) {
        kStepWord.Store(base, c, 4);
        Read(ctx, base, c, c + kHeader, kHeaderSize);
        break;
      }
      StoreU32(base, c + kBuffersAnswer, 0);
      if (Word(base, c, kBlockB) == 0) {
        AskForBuffers(ctx, base, c, 0, Word(base, c, kFileSize));
        if (Word(base, c, kBuffersAnswer) != 0) {
          FinishReading(ctx, base, c);
          break;
        }
      }
      kStepWord.Store(base, c, 6);
      Read(ctx, base, c, Word(base, c, kBlockB), Word(base, c, kFileSize));
      break;
    case 19:
      Read(ctx, base, c, Word(base, c, kBlockB), Word(base, c, kSizeB));
      break;
    case 20:
      switch (kStepWord.Load(base, c)) {
        case 4:
          HeaderRead(ctx, base, c);
          break;
        case 5:
          if (Word(base, c, kSizeB) != 0 && Word(base, c, kBlockB) != 0) {
            kStepWord.Store(base, c, 6);
            Read(ctx, base, c, Word(base, c, kBlockB), Word(base, c, kSizeB));
          } else {
            FinishReading(ctx, base, c);
          }
          break;
        case 6:
          FinishReading(ctx, base, c);
          break;
        default:
          break;
      }
      break;
    case 31:
      Reply(ctx, base, c, Verdict(ctx, base, c));
      break;
    case 4:
      if (kPendingDevice.Load(base, c) != 0) {
        kPendingDevice.Store(base, c, 0);
        ppc::Call(ctx, base, sub_820928A0, c.address(), LoadU32(base, c + kClientDevice));
      }
      kOperationState.Store(base, c, 0);
      Dismiss(ctx, base, c);
      Report(ctx, base, c, result, c + kReportBlock);
      DeviceLostCheck(ctx, base, c, result);
      break;
    case 27:
      ppc::Call(ctx, base, sub_82094508, c.address(), result);
      break;
    default:
      break;
  }
}
