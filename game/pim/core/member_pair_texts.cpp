// Member pair texts: an object's members as "name", separator, value text, terminator for each
// member (the reserved names left out), or for the underscore-named members only.
#include <cstring>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kPairSeparator = 0x8205456C;
constexpr uint32_t kPairEnd = 0x82054570;
constexpr uint32_t kPairsSuffix = 0x82054574;
constexpr uint32_t kSkippedNameA = 0x82054578;
constexpr uint32_t kSkippedNameB = 0x82054584;
constexpr uint32_t kUnderscoreSeparator = 0x8205458C;
constexpr uint32_t kUnderscoreEnd = 0x82054590;
constexpr uint32_t kUnderscoreSuffix = 0x82054594;
constexpr uint32_t kReservedNameSlots[] = {kBuiltinNameSlots, kBuiltinNameSlots + 4 * 120};
constexpr uint32_t kNativeFunctionKind = 9;

const char* HostText(uint8_t* base, uint32_t text) {
  return reinterpret_cast<const char*>(GuestToHost(base, text));
}

bool SameName(uint8_t* base, strings::Str a, strings::Str b) {
  if (strings::LengthOf(base, a) != strings::LengthOf(base, b)) return false;
  return a == b ||
         std::strcmp(HostText(base, strings::TextOf(a)), HostText(base, strings::TextOf(b))) == 0;
}

bool SameText(const uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = LoadU8(base, a + i);
    if (x != LoadU8(base, b + i)) return false;
    if (x == 0) return true;
  }
}

// The shared frame: the accumulated text built by `each` for every used entry, the suffix
// dropped, then given to the result word.
template <typename Each>
void PairTexts(PPCContext& ctx, uint8_t* base, uint32_t result, uint32_t receiver, uint32_t suffix,
               Each each) {
  builtins::TempString accumulated(ctx, base);
  if ((LoadU32(base, receiver + 4) & kConstructedBit) != 0) {
    const uint32_t table = CallVirtualSlot(ctx, base, receiver, kSlotGetPropertyTable).u32();
    if (table != 0) {
      builtins::TempString value_text(ctx, base);
      for (uint32_t entry = Call(ctx, base, sub_82455F08, table).u32(); entry != 0;
           entry = Call(ctx, base, sub_82455F98, table, entry).u32()) {
        each(entry, accumulated.slot(), value_text.slot());
      }
      Call(ctx, base, sub_82435AE0, accumulated.slot(), suffix);
    }
  }
  const strings::Str s = strings::StringOf(base, strings::Ref(accumulated.slot()));
  strings::Raise(base, s);
  kStringOf.Store(base, strings::Ref(result), s);
}

}  // namespace

// Member pair text: r3 = result word (constructed here), r4 = receiver.
PPC_FUNC_IMPL(__imp__sub_8242DB20) {
  const uint32_t result = ctx.r3.u32;
  PairTexts(ctx, base, result, ctx.r4.u32, kPairsSuffix,
            [&](uint32_t entry, uint32_t accumulated, uint32_t value_text) {
              const strings::Str name = strings::StringOf(base, strings::Ref(entry));
              for (const uint32_t slot : kReservedNameSlots) {
                if (SameName(base, name, strings::StringOf(base, strings::Ref(slot)))) return;
              }
              Call(ctx, base, sub_8242CC78, LoadU32(base, entry + 4), value_text);
              Call(ctx, base, sub_824348A0, accumulated, entry);
              Call(ctx, base, sub_82434AA8, accumulated, kPairSeparator);
              Call(ctx, base, sub_824348A0, accumulated, value_text);
              Call(ctx, base, sub_82434AA8, accumulated, kPairEnd);
            });
  ctx.r3.u64 = result;
}

// Underscore member pair text: only names that start with '_' (two names and natives left out).
PPC_FUNC_IMPL(__imp__sub_8242DDD8) {
  const uint32_t result = ctx.r3.u32;
  PairTexts(
      ctx, base, result, ctx.r4.u32, kUnderscoreSuffix,
      [&](uint32_t entry, uint32_t accumulated, uint32_t value_text) {
        const strings::Str name = strings::StringOf(base, strings::Ref(entry));
        const uint32_t text = strings::TextOf(name);
        if (LoadU8(base, text) != '_') return;
        if (SameText(base, text + 1, kSkippedNameA) || SameText(base, text + 1, kSkippedNameB)) {
          return;
        }
        const uint32_t value = LoadU32(base, entry + 4);
        const uint32_t header = LoadU32(base, value + 4);
        if ((header & kKindMask) == kNativeFunctionKind && (header & kConstructedBit) != 0) {
          return;
        }
        Call(ctx, base, sub_8242CC78, value, value_text);
        Call(ctx, base, sub_824348A0, accumulated, entry);
        Call(ctx, base, sub_82434AA8, accumulated, kUnderscoreSeparator);
        Call(ctx, base, sub_824348A0, accumulated, value_text);
        Call(ctx, base, sub_82434AA8, accumulated, kUnderscoreEnd);
      });
  ctx.r3.u64 = result;
}
