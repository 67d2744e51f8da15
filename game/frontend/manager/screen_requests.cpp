// Screen requests: the screen table's movie loaded directly or inside a container movie, the
// current, requested, shown and pending screen, the arrival of a requested movie, and the two
// alternating screen-text buffers with their index lists.
#include <cstdint>
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Manager = rex::GuestRef<FrontEndManager>;
using Data = rex::GuestRef<FrontEndData>;

constexpr uint32_t kScreenCount = 100;
constexpr uint32_t kMusicScreenA = 8, kMusicScreenB = 87;
constexpr uint32_t kArrivalRecord = 0x828B9E80;
constexpr uint32_t kMovieNameLength = 49;

uint32_t ScreenMovie(const uint8_t* base, uint32_t screen) {
  return rex::LoadU32(base, kScreenTable + 4 * screen);
}

// Leaves the current movie's screen (its script function) unless `next` is already current.
void LeaveCurrent(PPCContext& ctx, uint8_t* base, Manager m, uint32_t next) {
  const uint32_t current = kCurrentScreen.Load(base, m);
  if (next != current && current != kNoScreen)
    Call(ctx, base, sub_82427C40, kLeaveScreenFunction, 0u, 0u, 0u);
}

void LoadScreenMovie(PPCContext& ctx, uint8_t* base, uint32_t screen) {
  Call(ctx, base, sub_82426D00, ScreenMovie(base, screen), kMovieSecondName);
}

// The container screen of a nested request: 1 in the first game mode, else 3 in the lobby, 2
// otherwise.
uint32_t ContainerScreen(const uint8_t* base) {
  using namespace main_game;
  const uint32_t first = kMainGameObject + kFirstGameMode;
  const uint32_t pending = kPendingGameMode.Load(base, kGame).address();
  if (kCurrentGameMode.Load(base, kGame).address() == first && (pending == 0 || pending == first))
    return 1;
  return rex::LoadU8(base, kLobbyByte) != 0 ? 3 : 2;
}

void Request(PPCContext& ctx, uint8_t* base, Manager m, uint32_t s, bool nested) {
  const uint32_t requested = kRequestedScreen.Load(base, m);
  if (requested != kNoScreen) {
    if (s == requested) return;
    kPendingScreen.Store(base, m, s);
    kPendingNested.Store(base, m, nested ? 1 : 0);
    return;
  }
  // Ids past the screen table name no movie.
  if (s == kNoScreen || s >= kScreenCount) return;
  Call(ctx, base, sub_821FCC48, kData);
  if (!nested) {
    kFrontEndActive.Store(base, kData, 1);
    LeaveCurrent(ctx, base, m, s);
    LoadScreenMovie(ctx, base, s);
    kCurrentScreen.Store(base, m, s);
    kRequestedScreen.Store(base, m, s);
    Call(ctx, base, sub_82427168);
  } else {
    if (kFrontEndActive.Load(base, kData) == 0) kFrontEndActive.Store(base, kData, 1);
    if (s != kShownScreen.Load(base, m)) {
      if (kContainerLoaded.Load(base, m) == 0) {
        const uint32_t container = ContainerScreen(base);
        LeaveCurrent(ctx, base, m, container);
        LoadScreenMovie(ctx, base, container);
        kCurrentScreen.Store(base, m, container);
        kContainerLoaded.Store(base, m, 1);
      }
      kRequestedScreen.Store(base, m, s);
      Call(ctx, base, sub_82427168);
      Call(ctx, base, sub_823477A8, kMenuRequest.In(m), ScreenMovie(base, s));
    }
  }
  kClipsAllowed.Store(base, kData, 1);
  if (s == kMusicScreenB || s == kMusicScreenA) Call(ctx, base, sub_821F50F8, kMusicPlayer, s);
}

uint32_t TextIndex(Data d, uint32_t i) { return d + kTextIndexes + kTextIndexSize * i; }
uint32_t TextBuffer(Data d, uint32_t i) { return d + kTextBuffers + kTextBufferSize * i; }

void ClearTextIndex(uint8_t* base, uint32_t index) {
  std::memset(rex::GuestToHost(base, index), 0, 8 * kTextIndexEntries);
  kTextIndexCount.Store(base, rex::GuestRef<FrontEndTextIndex>(index), 0);
}

void ClearTextBuffer(uint8_t* base, uint32_t buffer) {
  std::memset(rex::GuestToHost(base, buffer), 0, kTextStorage);
  kTextCursor.Store(base, rex::GuestRef<FrontEndTextBuffer>(buffer), buffer);
}

void NotifyTexts(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_82203858, kComponentRegistry, 10u, 0u);
}

}  // namespace

// Screen request: r3 = manager, r4 = screen id (91 none), r5 = nested flag.
PPC_FUNC_IMPL(__imp__sub_821FD498) {
  Request(ctx, base, Manager(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32 != 0);
}

// Movie arrived: r3 = manager, r4 = the movie's name. Completes the request whose movie it is
// and starts the pending one.
PPC_FUNC_IMPL(__imp__sub_821FD710) {
  const Manager m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  Call(ctx, base, sub_8210D8E0, kArrivalRecord);
  const uint32_t requested = kRequestedScreen.Load(base, m);
  if (requested == kNoScreen) return;
  if (Call(ctx, base, sub_8259CCE0, name, ScreenMovie(base, requested)).s32() != 0) return;
  kShownScreen.Store(base, m, requested);
  kRequestedScreen.Store(base, m, kNoScreen);
  kShownTextIndex.Store(base, kData, kCurrentTextIndex.Load(base, kData));
  const uint32_t pending = kPendingScreen.Load(base, m);
  if (pending != kNoScreen) {
    Call(ctx, base, sub_821FD498, m, pending, uint32_t{kPendingNested.Load(base, m)});
    kPendingScreen.Store(base, m, kNoScreen);
  }
}

// The runtime's movie-loaded callback: r3 = the movie's name.
PPC_FUNC_IMPL(__imp__sub_821FF4C0) {
  const uint32_t name = ctx.r3.u32;
  Call(ctx, base, sub_82427258);
  Call(ctx, base, sub_821FD710, kManager, name);
  Call(ctx, base, sub_82427168);
}

// The runtime's movie data load: r3 = movie path, r4 = address of the loaded-movie record slot.
// The movie is found by its file name among the ready data slots; a name no slot holds loads
// nothing.
PPC_FUNC_IMPL(__imp__sub_821FF408) {
  const uint32_t path = ctx.r3.u32, slot = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t name = frame.local(0), local_slot = frame.local(56);
  uint32_t start = path;
  for (uint32_t p = path; rex::LoadU8(base, p) != 0; ++p)
    if (rex::LoadU8(base, p) == '/') start = p + 1;
  uint32_t n = 0;
  for (; n < kMovieNameLength; ++n) {
    const uint8_t c = rex::LoadU8(base, start + n);
    if (c == 0) break;
    rex::StoreU8(base, name + n, c);
  }
  rex::StoreU8(base, name + n, 0);
  const uint32_t resource = Call(ctx, base, sub_821F6A38, kManager, name).u32();
  if (resource == 0) return;
  const uint32_t record = rex::LoadU32(base, slot);
  rex::StoreU32(base, local_slot, record);
  if (record != 0) Call(ctx, base, sub_82452CD8, record);
  Call(ctx, base, sub_824277A0, local_slot, rex::LoadU32(base, resource + 12),
       rex::LoadU32(base, resource + 16), resource);
  const uint32_t held = rex::LoadU32(base, slot);
  if (held != 0 && Call(ctx, base, sub_82452CF0, held).u32() == 0)
    Call(ctx, base, sub_82452E18, held);
}

// New screen texts: r3 = `FrontEndData`. The other index list and text buffer become current
// and are cleared; the texts of the screen being left stay where they are.
PPC_FUNC_IMPL(__imp__sub_821FCC48) {
  const Data d(ctx.r3.u32);
  const uint32_t list0 = TextIndex(d, 0);
  const uint32_t next = kCurrentTextIndex.Load(base, d) == list0 ? TextIndex(d, 1) : list0;
  kCurrentTextIndex.Store(base, d, next);
  ClearTextIndex(base, next);
  const uint8_t buffer = (kCurrentTextBuffer.Load(base, d) + 1) % 2;
  kCurrentTextBuffer.Store(base, d, buffer);
  ClearTextBuffer(base, TextBuffer(d, buffer));
  NotifyTexts(ctx, base);
}

// Screen text: r3 = `FrontEndData`, r4 = key (C string), r5 = length in UTF-16 units (bit 31
// ignored). r3 = where the caller writes the text, or 0 when the current buffer's 2800 bytes or
// its index's 32 entries cannot take it.
PPC_FUNC_IMPL(__imp__sub_821FCB38) {
  const Data d(ctx.r3.u32);
  const uint32_t key = ctx.r4.u32;
  const uint64_t bytes = 2ull * (ctx.r5.u32 & 0x7FFFFFFF);
  const uint32_t buffer = TextBuffer(d, kCurrentTextBuffer.Load(base, d) % 2);
  const rex::GuestRef<FrontEndTextBuffer> b(buffer);
  const uint32_t p = kTextCursor.Load(base, b);
  const rex::GuestRef<FrontEndTextIndex> index(kCurrentTextIndex.Load(base, d));
  const uint8_t count = kTextIndexCount.Load(base, index);
  if (count >= kTextIndexEntries || p < buffer || p > buffer + kTextStorage ||
      bytes > buffer + kTextStorage - p) {
    ctx.r3.u64 = 0;
    return;
  }
  kTextCursor.Store(base, b, p + static_cast<uint32_t>(bytes));
  rex::StoreU32(base, index + 8 * count, key);
  rex::StoreU32(base, index + 8 * count + 4, p);
  kTextIndexCount.Store(base, index, count + 1);
  ctx.r3.u64 = p;
}

// Text reset: r3 = `FrontEndData`. Both buffers and lists empty, list 0 current and shown.
PPC_FUNC_IMPL(__imp__sub_821FCB98) {
  const Data d(ctx.r3.u32);
  ClearTextIndex(base, TextIndex(d, 0));
  ClearTextIndex(base, TextIndex(d, 1));
  kCurrentTextBuffer.Store(base, d, 0);
  kCurrentTextIndex.Store(base, d, TextIndex(d, 0));
  kShownTextIndex.Store(base, d, TextIndex(d, 0));
  for (uint32_t i = 0; i < 2; ++i) {
    ClearTextBuffer(base, TextBuffer(d, i));
    NotifyTexts(ctx, base);
  }
}

// Per-start reset: r3 = `FrontEndData`; the front end inactive, its set-up phase armed and the
// screen texts reset. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_821FF2D0) {
  const Data d(ctx.r3.u32);
  kFrontEndActive.Store(base, d, 0);
  kRuntimeState.Store(base, d, 1);
  Call(ctx, base, sub_821FCB98, d);
  ctx.r3.u64 = 1;
}
