// Path texts of clips, built from their chain of parents (unnamed clips get a name from their
// depth on the way), and the resolution of a script's target path into a clip and the variable
// name after it.
#include <string>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kModeZeroSeparator = 0x82054858;
constexpr uint32_t kSeparator = 0x8205485C;
constexpr uint32_t kLevelFormat = 0x82054860;
constexpr uint32_t kInstanceNameFormat = 0x8205486C;
constexpr uint32_t kModeZeroStart = 0x82054823;
constexpr uint32_t kModeZeroEmptyPath = 0x82054878;
constexpr uint32_t kModeOneStart = 0x8205485A;
constexpr uint32_t kPlaybackChildren = 16;  // the playback record's table of named children
constexpr uint32_t kStageRootHolder = 24;   // stage word: a record whose word +0 holds the root
constexpr uint32_t kRootLevelClip = 80;
constexpr uint32_t kSegmentRoom = 263;  // the segment buffer holds 264 bytes with its NUL
constexpr uint32_t kNumberTextSize = 32;

int32_t DepthOf(const uint8_t* base, uint32_t clip) {
  return static_cast<int32_t>(LoadU32(base, clip + kClipDepthWord)) >> 15;
}

// The word takes the string of another word: raised, the old one released, written.
void TakeString(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t from) {
  const strings::Str s = strings::StringOf(base, strings::Ref(from));
  strings::Raise(base, s);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(word)));
  kStringOf.Store(base, strings::Ref(word), s);
}

// The word updated to a new string made from a C text.
void UpdateFromText(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t text) {
  builtins::TempString temp(ctx, base, text);
  TakeString(ctx, base, word, temp.slot());
}

// One integer through a format of the image, into a C text on the guest stack.
class NumberText {
 public:
  NumberText(PPCContext& ctx, uint8_t* base, uint32_t format, int32_t n)
      : frame_(ctx, base, kNumberTextSize) {
    Call(ctx, base, sub_8259D1B0, frame_.local(), format, n);
  }
  uint32_t text() const { return frame_.local(); }

 private:
  rex::ppc::GuestStackFrame frame_;
};

void BuildPath(PPCContext& ctx, uint8_t* base, uint32_t clip, uint32_t ref, uint32_t mode) {
  const uint32_t separator = mode == 0 ? kModeZeroSeparator : kSeparator;
  const uint32_t parent = LoadU32(base, clip + kClipParent);
  if (parent == 0) {
    const int32_t level = DepthOf(base, clip);
    if ((mode == 0 && level != 0) || mode == 1) {
      const NumberText text(ctx, base, kLevelFormat, level);
      UpdateFromText(ctx, base, ref, text.text());
    }
    return;
  }
  BuildPath(ctx, base, parent, ref, mode);
  const uint32_t name = clip + kClipName;
  if (strings::StringOf(base, strings::Ref(name)) == kEmptyMovieString) {
    const NumberText text(ctx, base, kInstanceNameFormat, DepthOf(base, clip));
    builtins::TempString generated(ctx, base, text.text());
    Call(ctx, base, sub_82434AA8, ref, separator);
    Call(ctx, base, sub_824348A0, ref, generated.slot());
    TakeString(ctx, base, name, generated.slot());
    const uint32_t children =
        LoadU32(base, LoadU32(base, parent + kClipTimeline) + kPlaybackChildren);
    Call(ctx, base, sub_82456ED8, children, generated.slot(), clip);
  } else {
    rex::ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t piece = frame.local();
    Call(ctx, base, sub_82434BC8, piece, separator, name);
    Call(ctx, base, sub_824348A0, ref, piece);
    strings::Release(ctx, base, strings::StringOf(base, strings::Ref(piece)));
  }
}

void CopyText(uint8_t* base, uint32_t dest, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) StoreU8(base, dest + static_cast<uint32_t>(i), text[i]);
  StoreU8(base, dest + static_cast<uint32_t>(text.size()), 0);
}

// The object a path segment names from a clip, or 0.
uint32_t LookUp(PPCContext& ctx, uint8_t* base, uint32_t clip, const std::string& segment,
                uint32_t scope) {
  rex::ppc::GuestStackFrame frame(ctx, base, kSegmentRoom + 1);
  CopyText(base, frame.local(), segment);
  builtins::TempString name(ctx, base, frame.local());
  return Call(ctx, base, sub_8242FC90, clip, name.slot(), scope).u32();
}

}  // namespace

// Path text of a clip: r3 = clip, r4 = ref (updated), r5 = mode.
PPC_FUNC_IMPL(__imp__sub_824371A8) { BuildPath(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32); }

// Mode-0 path text: r3 = clip, r4 = ref; the image's empty-path text when it comes out empty.
PPC_FUNC_IMPL(__imp__sub_82437410) {
  const uint32_t clip = ctx.r3.u32;
  const uint32_t ref = ctx.r4.u32;
  UpdateFromText(ctx, base, ref, kModeZeroStart);
  BuildPath(ctx, base, clip, ref, 0);
  if (strings::LengthOf(base, strings::StringOf(base, strings::Ref(ref))) == 0) {
    UpdateFromText(ctx, base, ref, kModeZeroEmptyPath);
  }
}

// Mode-1 path text: r3 = clip, r4 = ref.
PPC_FUNC_IMPL(__imp__sub_82437558) {
  const uint32_t clip = ctx.r3.u32;
  const uint32_t ref = ctx.r4.u32;
  UpdateFromText(ctx, base, ref, kModeOneStart);
  BuildPath(ctx, base, clip, ref, 1);
}

// Resolve a target path: r3 = start clip, r4 = default target, r5 = path ref, r6 = out target
// word, r7 = out name buffer; 1 when the path began with '/'. A segment longer than its 263-byte
// buffer keeps its first 263 bytes.
PPC_FUNC_IMPL(__imp__sub_82436F50) {
  const uint32_t start = ctx.r3.u32;
  uint32_t scope = ctx.r4.u32;
  const uint32_t path = strings::TextOf(strings::StringOf(base, strings::Ref(ctx.r5.u32)));
  const uint32_t target = ctx.r6.u32;
  const uint32_t name = ctx.r7.u32;
  StoreU8(base, name, 0);
  uint32_t p = path;
  uint32_t current = start;
  uint32_t flag = 0;
  if (LoadU8(base, p) == '/') {
    const uint32_t stage = LoadU32(base, kMovieStage);
    current =
        LoadU32(base, LoadU32(base, LoadU32(base, stage + kStageRootHolder)) + kRootLevelClip);
    flag = 1;
    ++p;
  }
  StoreU32(base, target, current);
  std::string segment;
  auto add = [&](char c) {
    if (segment.size() < kSegmentRoom) segment.push_back(c);
  };
  auto rest = [&](uint32_t from) {
    std::string text;
    for (uint32_t q = from; LoadU8(base, q) != 0; ++q)
      text.push_back(static_cast<char>(LoadU8(base, q)));
    return text;
  };
  for (;;) {
    const uint8_t c = LoadU8(base, p);
    if (c == 0) break;
    if (c == '.') {
      const uint8_t next = LoadU8(base, p + 1);
      if (next == '.') {
        add('.');
        add('.');
        p += 2;
        continue;
      }
      if (next == 0) {
        StoreU32(base, target, 0);
        ctx.r3.u64 = flag;
        return;
      }
      const uint32_t found = LookUp(ctx, base, current, segment, scope);
      scope = 0;
      if (found == 0) {
        StoreU32(base, target, 0);
        ctx.r3.u64 = flag;
        return;
      }
      current = found;
      segment.clear();
      ++p;
      continue;
    }
    if (c == ':') {
      const uint32_t found = LookUp(ctx, base, current, segment, scope);
      scope = 0;
      if (found != 0) {
        StoreU32(base, target, found);
        CopyText(base, name, rest(p + 1));
        ctx.r3.u64 = flag;
        return;
      }
      segment.clear();
      ++p;
      continue;
    }
    add(static_cast<char>(c));
    ++p;
  }
  StoreU32(base, target, scope != 0 ? scope : current);
  CopyText(base, name, segment);
  ctx.r3.u64 = flag;
}
