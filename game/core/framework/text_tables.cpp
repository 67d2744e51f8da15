// Text tables: lookup of a text by its id, the load step of a table slot with its two wrappers
// for the second slot, and the language setting and its choice from the console's settings.
#include "game/core/framework/text_tables.h"

#include "game/core/framework/file_reader.h"
#include "game/core/framework/region_pool.h"
#include "rex/logging.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFileReaderAddress = main_game::kMainGameObject + main_game::kFileReader;
constexpr uint32_t kPathSize = 256;

// A loaded table is used only when its entry-offset array and every entry lie inside the bytes
// read; a damaged file is not relocated.
bool TableFits(const uint8_t* base, uint32_t table, uint32_t capacity) {
  const rex::GuestRef<TextTable> t(table);
  const int64_t count = kTextCount.Load(base, t);
  const uint64_t array = kTextEntries.Load(base, t);
  if (count < 0 || capacity < 16 || array + 4 * static_cast<uint64_t>(count) > capacity) {
    return false;
  }
  for (int64_t k = 0; k < count; ++k) {
    const uint32_t entry = LoadU32(base, table + static_cast<uint32_t>(array + 4 * k));
    if (entry != 0 && uint64_t{entry} + 6 > capacity) return false;
  }
  return true;
}

}  // namespace

// Lookup: r3 = loader, r4 = id text. The text of the id in the first loaded table (slot 0, else
// slot 1), the image's missing-text answer for an unknown id or an empty text, or 0 without a
// table.
PPC_FUNC_IMPL(__imp__sub_8210FCF8) {
  const LoaderRef loader(ctx.r3.u32);
  const uint32_t id = ctx.r4.u32;
  uint32_t table = kTextSlot[0].Load(base, loader);
  if (table == 0) table = kTextSlot[1].Load(base, loader);
  if (table == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t key = Call(ctx, base, sub_82351298, id).u32();
  const uint32_t text = Call(ctx, base, sub_82361B70, table, key).u32();
  ctx.r3.u64 = (text != 0 && LoadU16(base, text) != 0) ? text : kMissingText;
}

// Load step: r3 = loader, r4 = slot (0 or 1). 1 once the slot's language file is loaded and
// relocated, 0 while it must be called again.
PPC_FUNC_IMPL(__imp__sub_8210FD88) {
  const LoaderRef loader(ctx.r3.u32);
  const uint32_t i = ctx.r4.u32 & 1;
  uint32_t state = kTextLoadState.Load(base, loader);
  if (state == 0) {
    uint32_t language;
    const int32_t setting = kLanguageSetting.Load(base, loader);
    if (setting == kLanguageFromConsole) {
      language = Call(ctx, base, sub_8210FA70, loader).u32();
      StoreU32(base, kCurrentLanguage, language);
    } else {
      language = static_cast<uint32_t>(setting);
    }
    const uint32_t code = LoadU32(base, kSlotRegionCodes + 4 * i);
    uint32_t region = kTextSlot[i].Load(base, loader);
    if (region == 0) {
      kTextSlot[i].Store(base, loader, Call(ctx, base, sub_8210CF48, kRegionPool, code, 0u).u32());
      ctx.r3.u64 = 0;
      return;
    }
    const uint32_t size = Call(ctx, base, sub_8210D3F0, kRegionPool, code).u32();
    // A tail outside 0..size would put the file's capacity beyond the region: none is kept.
    int32_t tail = static_cast<int32_t>(LoadU32(base, kSlotTailSizes + 4 * i));
    if (tail < 0 || static_cast<uint32_t>(tail) > size) tail = 0;
    kTextTail[i].Store(base, loader, tail >= 1 ? region + size - static_cast<uint32_t>(tail) : 0);

    ppc::GuestStackFrame frame(ctx, base, kPathSize);
    const uint32_t path = frame.local();
    Call(ctx, base, sub_8259DA78, path, kPathSize - 1, LoadU32(base, kSlotPathFormats + 4 * i),
         LoadU32(base, kLanguageSuffixes + 4 * language));
    StoreU8(base, path + kPathSize - 1, 0);
    const uint32_t ticket = Call(ctx, base, sub_8210E1F0, kFileReaderAddress, path,
                                 kTextLoadDone.at(loader), region, size - tail, 0u)
                                .u32();
    if (ticket == 0) {
      // Not queued (the reader's ring is full): queued again at the next call.
      ctx.r3.u64 = 0;
      return;
    }
    state = 1;
    kTextLoadState.Store(base, loader, state);
  }
  if (state == 1) {
    if (kTextLoadDone.Load(base, loader) == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    const uint32_t table = kTextSlot[i].Load(base, loader);
    const uint32_t tail = kTextTail[i].Load(base, loader);
    const uint32_t code = LoadU32(base, kSlotRegionCodes + 4 * i);
    const uint32_t capacity =
        tail ? tail - table : Call(ctx, base, sub_8210D3F0, kRegionPool, code).u32();
    if (TableFits(base, table, capacity)) {
      Call(ctx, base, sub_82347920, table);
    } else {
      // A damaged file leaves the slot without a table.
      GetLogger("core")->error("text table of slot {} is damaged and not used", i);
      kTextSlot[i].Store(base, loader, 0);
    }
    state = 2;
    kTextLoadState.Store(base, loader, state);
  }
  if (state == 2) {
    kTextLoadState.Store(base, loader, 0);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

// Second slot: load step for slot 1; 1 when finished.
PPC_FUNC_IMPL(__imp__sub_8210FF28) {
  ctx.r3.u64 = Call(ctx, base, sub_8210FD88, LoaderRef(ctx.r3.u32), 1u).boolean() ? 1 : 0;
}

// Second slot given back: its region (code 1) released, the slot and its tail cleared.
PPC_FUNC_IMPL(__imp__sub_8210FF60) {
  const LoaderRef loader(ctx.r3.u32);
  Call(ctx, base, sub_8210D230, kRegionPool, kRegionMainTexts, 0u);
  kTextSlot[1].Store(base, loader, 0);
  kTextTail[1].Store(base, loader, 0);
}

// Language setting: r3 = loader, r4 = code. Also sets the separators, the amount texts and the
// storage manager's language text.
PPC_FUNC_IMPL(__imp__sub_8210FA20) {
  const LoaderRef loader(ctx.r3.u32);
  const uint32_t language = ctx.r4.u32;
  kLanguageSetting.Store(base, loader, static_cast<int32_t>(language));
  StoreU32(base, kCurrentLanguage, language);
  Call(ctx, base, sub_82104868, loader);
  Call(ctx, base, sub_821048F0, loader);
  Call(ctx, base, sub_82105F28, storage::kStorageSystem);
}

// Language from the console's settings, as this program's build variant (code 2) chooses it:
// the console's codes 0, 5, 10, 11 and 12 are kept, every other code becomes 0.
PPC_FUNC_IMPL(__imp__sub_8210FA70) {
  const uint32_t code = Call(ctx, base, sub_82360DE0).u32();
  const bool kept = code == 0 || code == 5 || code == 10 || code == 11 || code == 12;
  ctx.r3.u64 = kept ? code : 0;
}
