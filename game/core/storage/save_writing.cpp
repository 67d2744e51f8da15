// The client's handler of save writing (operation states 4 and 8): once the worker has the file
// open it writes the save header, block A and block B, one write request per completed write,
// tells the worker to close the file, and reports the end of the operation.
#include "game/core/storage/handler_steps.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kWriteSlot = 15;
constexpr uint32_t kEndFlag = 0xA0, kReportBlock = 0xEC, kOpenFile = 0x154, kHeader = 0x158,
                   kSizeA = 0x160, kSizeB = 0x164, kBlockA = 0x174, kBlockB = 0x178,
                   kRawMode = 0x180;
constexpr uint32_t kHeaderSize = 28;
constexpr uint32_t kCloseAfterSaving = 1;
constexpr uint32_t kKeepsMessage = 15;

uint32_t Word(const uint8_t* base, ClientRef c, uint32_t offset) {
  return LoadU32(base, c + offset);
}

void Write(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t buffer, uint32_t size) {
  ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kWriteSlot, Word(base, c, kOpenFile), buffer,
                       size);
}

void SelectedFromContext(uint8_t* base, ClientRef c) {
  CopyWords(base, c + kClientDevice, Context(base) + kSelectedDevice, 3);
}

void FinishWriting(PPCContext& ctx, uint8_t* base, ClientRef c) {
  kStepWord.Store(base, c, 0);
  ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kServiceReplySlot, kCloseAfterSaving, 0u);
  StoreU32(base, c + kOpenFile, 0);
}

// Block B when it has a size and a buffer, else the end.
void WriteBlockB(PPCContext& ctx, uint8_t* base, ClientRef c) {
  if (Word(base, c, kSizeB) != 0 && Word(base, c, kBlockB) != 0) {
    kStepWord.Store(base, c, 3);
    Write(ctx, base, c, Word(base, c, kBlockB), Word(base, c, kSizeB));
  } else {
    FinishWriting(ctx, base, c);
  }
}

}  // namespace

// States 4 and 8: (client, result).
PPC_FUNC_IMPL(__imp__sub_82092F08) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  switch (ResultWord(base, result, 4)) {
    case 30:
      if (Word(base, c, kRawMode) == 0) {
        kStepWord.Store(base, c, 1);
        Write(ctx, base, c, c + kHeader, kHeaderSize);
      } else {
        kStepWord.Store(base, c, 3);
        Write(ctx, base, c, Word(base, c, kBlockB), Word(base, c, kSizeB));
      }
      break;
    case 21:
      switch (kStepWord.Load(base, c)) {
        case 1:
          if (Word(base, c, kSizeA) != 0 && Word(base, c, kBlockA) != 0) {
            kStepWord.Store(base, c, 2);
            Write(ctx, base, c, Word(base, c, kBlockA), Word(base, c, kSizeA));
          } else {
            WriteBlockB(ctx, base, c);
          }
          break;
        case 2:
          WriteBlockB(ctx, base, c);
          break;
        case 3:
          FinishWriting(ctx, base, c);
          break;
        default:
          break;
      }
      break;
    case 15:
      StoreU32(base, c + kOpenFile, ResultWord(base, result, 0x84));
      SelectedFromContext(base, c);
      break;
    case 5:
    case 6:
      StoreU8(base, c + kEndFlag, 1);
      kOperationState.Store(base, c, 0);
      Dismiss(ctx, base, c);
      if (ResultWord(base, result, 8) == 0) SelectedFromContext(base, c);
      Report(ctx, base, c, result, c + kReportBlock);
      DeviceLostCheck(ctx, base, c, result);
      break;
    case 27:
      if (ResultWord(base, result, 0x10) == kKeepsMessage) {
        StoreU8(base, c + kEndFlag, 0);
      } else {
        StoreU8(base, c + kEndFlag, 1);
        Dismiss(ctx, base, c);
      }
      ppc::Call(ctx, base, sub_82094508, c.address(), result);
      break;
    default:
      break;
  }
}
