// Game code calling movie script functions by name, on the level-0 clip or a clip named by a
// target path, with text or value arguments and the result handed back as text; the focus clip
// set from a path; and three queries about the clip of a level.
#include <vector>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFirstHomeSlot = 0x10;  // argument 1's slot; argument k is 8(k - 1) after
constexpr uint32_t kFirstVariadic = 5;     // the texts or values follow the count
constexpr uint32_t kPlaybackMovieRoot = 12;
constexpr uint32_t kPlaybackFrameWord = 24;
constexpr uint32_t kPlaybackFlags = 28;
constexpr uint32_t kPlaybackFlagBit = 1u << 6;
constexpr uint32_t kRootFrameCount = 8;
constexpr uint32_t kLevelKind = 18;

// The variadic arguments from position 5 on: the registers stored into their home slots, where
// the slots of the arguments past the eighth already follow.
std::vector<uint32_t> VariadicWords(PPCContext& ctx, uint8_t* base, uint32_t count) {
  const uint32_t r1 = ctx.r1.u32;
  for (uint32_t k = kFirstVariadic; k <= 8; ++k) {
    StoreU64(base, r1 + kFirstHomeSlot + 8 * (k - 1), ctx.gpr(static_cast<int>(k + 2)).u64);
  }
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < count; ++i) {
    words.push_back(LoadU32(base, r1 + kFirstHomeSlot + 8 * (kFirstVariadic - 1 + i) + 4));
  }
  return words;
}

// The object a path or member name resolves to from a base object, or 0.
uint32_t Resolve(PPCContext& ctx, uint8_t* base, uint32_t from, uint32_t text) {
  builtins::TempString name(ctx, base, text);
  return Call(ctx, base, sub_82438B68, kInterpreterContext, from, 0, name.slot(), 1, 1, 0).u32();
}

uint32_t LevelZero(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_82427818, 0).u32();
}

void PushAndTake(PPCContext& ctx, uint8_t* base, uint32_t value) {
  const uint32_t depth = LoadU32(base, kValueStackDepth);
  StoreU32(base, LoadU32(base, kValueStackEntries) + 4 * depth, value);
  StoreU32(base, kValueStackDepth, depth + 1);
  if (value != 0) builtins::AddRef(ctx, base, value);
}

// The shared call: arguments pushed last first (the first on top), the function resolved on
// the target and called in a reference scope, the result's text into the buffer, the result
// popped.
void CallByName(PPCContext& ctx, uint8_t* base, uint32_t function_name, uint32_t buffer,
                uint32_t target, const std::vector<uint32_t>& values) {
  for (size_t i = values.size(); i-- > 0;) PushAndTake(ctx, base, values[i]);
  builtins::TempString name(ctx, base, function_name);
  const uint32_t function =
      Call(ctx, base, sub_82438B68, kInterpreterContext, target, 0, name.slot(), 1, 1, 0).u32();
  const uint32_t mark = Call(ctx, base, sub_8245E290).u32();
  Call(ctx, base, sub_8243F6D8, kInterpreterContext, target, function,
       static_cast<uint32_t>(values.size()));
  Call(ctx, base, sub_8245E2C0, mark);
  const uint32_t depth = LoadU32(base, kValueStackDepth);
  const uint32_t top =
      depth >= 1 ? LoadU32(base, LoadU32(base, kValueStackEntries) + 4 * (depth - 1)) : 0;
  if (buffer != 0 && top != 0) Call(ctx, base, sub_8242E4C8, top, buffer);
  if (depth >= 1) {
    if (top != 0) builtins::DropRef(ctx, base, top);
    StoreU32(base, kValueStackDepth, LoadU32(base, kValueStackDepth) - 1);
  }
}

uint32_t TargetOf(PPCContext& ctx, uint8_t* base, uint32_t path) {
  return path != 0 ? Resolve(ctx, base, LevelZero(ctx, base), path) : LevelZero(ctx, base);
}

}  // namespace

// Call a script function with texts: r3 = name, r4 = result buffer or 0, r5 = target path or 0,
// r6 = n, then n C texts.
PPC_FUNC_IMPL(__imp__sub_82427C40) {
  const uint32_t function_name = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t path = ctx.r5.u32;
  const uint32_t count = ctx.r6.u32;
  const std::vector<uint32_t> texts = VariadicWords(ctx, base, count);
  const uint32_t target = TargetOf(ctx, base, path);
  std::vector<uint32_t> values;
  for (const uint32_t text : texts) {
    const uint32_t value = builtins::TakeStringValue(ctx, base);
    if (value != 0) Call(ctx, base, sub_821AB240, value, text);
    values.push_back(value);
  }
  CallByName(ctx, base, function_name, buffer, target, values);
}

// Call a script function with values: as above with n runtime values, taken as they are.
PPC_FUNC_IMPL(__imp__sub_82427F38) {
  const uint32_t function_name = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t path = ctx.r5.u32;
  const uint32_t count = ctx.r6.u32;
  const std::vector<uint32_t> values = VariadicWords(ctx, base, count);
  const uint32_t target = TargetOf(ctx, base, path);
  CallByName(ctx, base, function_name, buffer, target, values);
}

// Set the focus clip from a path, or clear it with 0: 1 when set or cleared.
PPC_FUNC_IMPL(__imp__sub_82428178) {
  const uint32_t path = ctx.r3.u32;
  const uint32_t stage = LoadU32(base, kMovieStage);
  if (path == 0) {
    if (stage != 0) StoreU32(base, stage + kStageScopeClip, 0);
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t clip = Resolve(ctx, base, LevelZero(ctx, base), path);
  const uint32_t header = clip == 0 ? 0 : LoadU32(base, clip + 4);
  const uint32_t kind = header & kKindMask;
  if ((header & kConstructedBit) != 0 && kind >= kFirstClipKind && kind <= kLastClipKind) {
    Call(ctx, base, sub_8245F5C0, stage, clip);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

// Level frame word: the playback record's +24, or -1.
PPC_FUNC_IMPL(__imp__sub_82428328) {
  const uint32_t clip = Call(ctx, base, sub_82427818, ctx.r3.u32).u32();
  const uint32_t playback = clip == 0 ? 0 : LoadU32(base, clip + kClipTimeline);
  ctx.r3.s64 =
      playback == 0 ? -1 : static_cast<int32_t>(LoadU32(base, playback + kPlaybackFrameWord));
}

// Level frame count: the frame count of the level's movie; 0 without a clip or a movie.
PPC_FUNC_IMPL(__imp__sub_82428378) {
  const uint32_t clip = Call(ctx, base, sub_82427818, ctx.r3.u32).u32();
  const uint32_t playback = clip == 0 ? 0 : LoadU32(base, clip + kClipTimeline);
  const uint32_t root = playback == 0 ? 0 : LoadU32(base, playback + kPlaybackMovieRoot);
  ctx.r3.u64 = root == 0 ? 0 : LoadU32(base, root + kRootFrameCount);
}

// Level playback flag: bit 6 of the playback record's +28, or -1 unless the level shows a movie.
PPC_FUNC_IMPL(__imp__sub_824283C0) {
  const uint32_t clip = Call(ctx, base, sub_82427818, ctx.r3.u32).u32();
  const uint32_t header = clip == 0 ? 0 : LoadU32(base, clip + 4);
  if ((header & kKindMask) != kLevelKind || (header & kConstructedBit) == 0) {
    ctx.r3.s64 = -1;
    return;
  }
  const uint32_t playback = LoadU32(base, clip + kClipTimeline);
  ctx.r3.u64 = (LoadU32(base, playback + kPlaybackFlags) & kPlaybackFlagBit) != 0 ? 1 : 0;
}
