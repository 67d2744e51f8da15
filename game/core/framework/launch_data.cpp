// The block handed to the next run of the game through the console's launch data: the language
// setting, or the network session's carry-over area when the session has one.
#include <algorithm>

#include "game/core/framework/text_tables.h"
#include "game/core/main_game_object.h"
#include "rex/kernel/launch.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using rex::ppc::Call;

struct RelaunchBlock;  // the network session's carry-over record
constexpr rex::GuestRef<RelaunchBlock> kRelaunchBlock{0x82A7E00C};
constexpr rex::Field<RelaunchBlock, uint8_t> kHasCarryOver{400};

constexpr rex::Field<main_game::MainGameObject, uint8_t> kLaunchLanguageReceived{0x73BD0};
constexpr rex::Field<main_game::MainGameObject, uint32_t> kLaunchLanguage{0x73BD4};

constexpr uint32_t kKindCarryOver = 0;
constexpr uint32_t kKindLanguage = 1;
constexpr uint32_t kBlockCapacity = 256;
constexpr uint32_t kHeaderSize = 8;

}  // namespace

// Writes the launch-data block: kind, payload size, payload.
PPC_FUNC_IMPL(__imp__sub_82114230) {
  rex::ppc::GuestStackFrame frame(ctx, base, kBlockCapacity + 8);
  const uint32_t block = frame.local(0);
  const uint32_t area_word = frame.local(kBlockCapacity);
  const uint32_t size_word = frame.local(kBlockCapacity + 4);
  uint32_t kind;
  uint32_t payload;
  uint32_t size;
  if (kHasCarryOver.Load(base, kRelaunchBlock) == 0) {
    kLaunchLanguage.Store(
        base, main_game::kGame,
        static_cast<uint32_t>(framework::kLanguageSetting.Load(base, main_game::kTextTableRef)));
    kind = kKindLanguage;
    payload = main_game::kGame + 0x73BD4;
    size = 4;
  } else {
    kind = kKindCarryOver;
    Call(ctx, base, sub_82222840, kRelaunchBlock, area_word, size_word);
    payload = rex::LoadU32(base, area_word);
    size = rex::LoadU32(base, size_word);
  }
  rex::StoreU32(base, block, kind);
  rex::StoreU32(base, block + 4, size);
  Call(ctx, base, sub_8259D3A0, block + kHeaderSize, payload, size);
  Call(ctx, base, __imp__XamLoaderSetLaunchData, block, size + kHeaderSize);
}

// Reads the block handed to this run, if any, and applies it.
PPC_FUNC_IMPL(__imp__sub_82114318) {
  rex::ppc::GuestStackFrame frame(ctx, base, kBlockCapacity);
  const uint32_t block = frame.local(0);
  if (Call(ctx, base, __imp__XamLoaderGetLaunchData, block, kBlockCapacity).u32() != 0) return;
  const uint32_t kind = rex::LoadU32(base, block);
  // The payload cannot be longer than what the buffer received.
  const uint32_t size = std::min(rex::LoadU32(base, block + 4), kBlockCapacity - kHeaderSize);
  if (kind == kKindCarryOver) {
    Call(ctx, base, sub_822224A0, kRelaunchBlock, block + kHeaderSize, size);
  } else if (kind == kKindLanguage) {
    kLaunchLanguageReceived.Store(base, main_game::kGame, 1);
    Call(ctx, base, sub_8259D3A0, main_game::kGame + 0x73BD4, block + kHeaderSize, size);
  }
}
