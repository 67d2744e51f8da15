// The entry window around the current player (the player load slot): a ring of up to six nodes
// showing consecutive entries of a circular list of ids, the player's own node among them; its
// build, the search for the next node to load, the own node applied to the player record, the
// shift by one entry, the tear-down, and the display entries with their file loads.
#include <algorithm>

#include "game/world/data/bounded_text.h"
#include "game/world/racers/player_load_slot.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kModeHolder = 0x828BA538;
constexpr uint32_t kSingleRaceMode = 0x8287C698;
constexpr uint32_t kWindowWidth = 0x82D12EE0;
constexpr uint32_t kWidthLessA = 0x826B3FE5, kWidthLessB = 0x826B3FF0;
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kNow = 0x82846660;
constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kSlotTable = 0x8284BAD0;
constexpr uint32_t kFrontEndMode = 0x82A52E8C;
constexpr uint32_t kNameListA = 0x82879690;
constexpr uint32_t kFileSuffix = 0x82010C60;
constexpr uint32_t kFileNameSize = 40;
constexpr uint32_t kViewBlocks = 0x82B552D0, kViewBlockSize = 37344;
constexpr uint32_t kViewBlockCount = 0x82CC80C0;

constexpr int32_t kNodeCapacity = 6;  // the node area holds six nodes
constexpr int32_t kEntryCapacity = 56;
constexpr uint32_t kTearDownCapacity = 56;
// Player record fields.
constexpr uint32_t kPlayerData = 144, kPlayerIdentity = 15408, kPlayerState = 15416;
constexpr uint32_t kPlayerView = 19168;
constexpr uint32_t kAppliedState = 4;
// A node's +16 link leads to node k - 1 and its +20 link to node k + 1 (the load slot's header
// names them kItemNext and kItemPrevious).
constexpr auto kLinkBack = kItemNext;
constexpr auto kLinkOn = kItemPrevious;
constexpr LoadItemField<int32_t> kItemIndex{8};  // the entry index before wrapping

using Slot = GuestRef<PlayerLoadSlot>;
using Item = GuestRef<PlayerLoadItem>;

Item Node(Slot w, int32_t k) { return Item(w.address() + kSlotItems + kSlotItemStride * k); }

// Table index of the unwrapped index v: the signed remainder by the entry count, made positive
// (a zero count takes the guarded division and gives v). The table holds 56 entries.
int32_t Wrap(const uint8_t* base, Slot w, int32_t v) {
  const int32_t n = std::min(kSlotWantedItems.Load(base, w), kEntryCapacity);
  const int32_t q = ppc::DivS32(v, n);
  int32_t r = v - n * q;
  if (r < 0) r += n;
  return r;
}
uint64_t EntryAt(const uint8_t* base, Slot w, int32_t j) {
  return LoadU64(base, w.address() + 8 * static_cast<uint32_t>(j));
}
int32_t NodeCount(const uint8_t* base, Slot w) {
  return std::min<int32_t>(kSlotItemCount.Load(base, w), kNodeCapacity);
}

bool Test(PPCContext& ctx, uint8_t* base, Slot w, Item node) {
  return ppc::Call(ctx, base, sub_820D2B28, w, node).u32() != 0;
}

}  // namespace

// r3 = window: the ring of nodes around the player's own entry.
PPC_FUNC_IMPL(__imp__sub_820D2DC8) {
  const Slot w(ctx.r3.u32);
  const int32_t entries = kSlotWantedItems.Load(base, w);
  int32_t n, b, after;
  if (LoadU32(base, kModeHolder) == kSingleRaceMode) {
    n = std::min(entries, 3);
    b = (n - 1) / 2;
    after = n - 1 - b;
  } else {
    const int32_t width = static_cast<int32_t>(LoadU32(base, kWindowWidth)) -
                          static_cast<int8_t>(LoadU8(base, kWidthLessA)) -
                          static_cast<int8_t>(LoadU8(base, kWidthLessB)) + 1;
    n = entries <= width ? entries : width;
    n = std::min(n, kNodeCapacity);  // the node area holds six
    const int8_t d = static_cast<int8_t>(2 * LoadU32(base, kGameState));
    b = ppc::DivS32(n - 1, d);
    after = n - b - 1;
  }
  kSlotItemCount.Store(base, w, static_cast<int8_t>(n));
  kSlotListBuilt.Store(base, w, static_cast<uint8_t>(after));
  kSlotSelectedIndex.Store(base, w, static_cast<int8_t>(b));
  kSlotFirstItem.Store(base, w, Node(w, 0));
  const int32_t own = static_cast<int32_t>(kSlotItemWord.Load(base, w));
  for (int32_t k = 0; k < NodeCount(base, w); ++k) {
    const Item node = Node(w, k);
    if (k < b) {
      kItemRequest.Store(base, node, 0);
      kItemReady.Store(base, node, 0);
      const int32_t v = own - b + k;
      kItemIndex.Store(base, node, v);
      kItemId.Store(base, node, EntryAt(base, w, Wrap(base, w, v)));
    } else if (k > b) {
      ppc::Call(ctx, base, sub_820D2C30, w, k, k - 1);
    } else {
      const uint32_t p = kSlotPlayer.Load(base, w);
      kItemReady.Store(base, node, 1);
      kItemData.Store(base, node, LoadU32(base, p + kPlayerData));
      kItemRequest.Store(base, node, 0);
      kItemId.Store(base, node, LoadU64(base, p + kPlayerIdentity));
      kItemIndex.Store(base, node, own);
      kSlotCurrentItem.Store(base, w, node);
    }
    const int32_t count = NodeCount(base, w);
    kLinkBack.Store(base, node, Node(w, k == 0 ? count - 1 : k - 1).address());
    kLinkOn.Store(base, node, Node(w, k + 1 == count ? 0 : k + 1).address());
  }
}

// r3 = window: tries the nodes from the own one outwards; r3 := 1 when a test handled a node and
// a request is in flight, else 0.
PPC_FUNC_IMPL(__imp__sub_820D2CB8) {
  const Slot w(ctx.r3.u32);
  auto handled = [&] { ctx.r3.u64 = kSlotItemInFlight.Load(base, w).address() != 0 ? 1 : 0; };
  const Item s = kSlotCurrentItem.Load(base, w);
  if (kLinkOn.Load(base, s) == s.address()) {
    if (Test(ctx, base, w, s))
      handled();
    else
      ctx.r3.u64 = 0;
    return;
  }
  const Item e = kSlotFirstItem.Load(base, w);
  const uint32_t back_stop = kLinkBack.Load(base, e);
  Item f = s, bk(kLinkOn.Load(base, s));
  // Each cursor visits at most the six nodes of the ring.
  for (int32_t round = 0; round <= kNodeCapacity; ++round) {
    bool moved = false;
    if (f.address() != back_stop) {
      if (Test(ctx, base, w, f)) return handled();
      f = Item(kLinkBack.Load(base, f));
      moved = true;
    }
    if (bk.address() != e.address()) {
      if (Test(ctx, base, w, bk)) return handled();
      bk = Item(kLinkOn.Load(base, bk));
      moved = true;
    }
    if (!moved) break;
  }
  ctx.r3.u64 = 0;
}

// r3 = window: the own node's data and identity go to the player, which then runs its set-up;
// outside the single race the player's view block takes the player.
PPC_FUNC_IMPL(__imp__sub_820D3040) {
  const Slot w(ctx.r3.u32);
  const Item node = kSlotCurrentItem.Load(base, w);
  const uint32_t p = kSlotPlayer.Load(base, w);
  StoreU32(base, p + kPlayerState, kAppliedState);
  StoreU32(base, p + kPlayerData, kItemData.Load(base, node));
  StoreU64(base, p + kPlayerIdentity, kItemId.Load(base, node));
  while (ppc::CallVirtualSlot(ctx, base, p, 0).u32() == 0) {
  }
  if (LoadU32(base, kModeHolder) == kSingleRaceMode) return;
  const int32_t v = static_cast<int32_t>(LoadU32(base, p + kPlayerView));
  // A viewport without a view block leaves the blocks alone.
  if (!(v < static_cast<int32_t>(LoadU32(base, kViewBlockCount))) || v < 0) return;
  const uint32_t q = kViewBlocks + kViewBlockSize * static_cast<uint32_t>(v);
  const uint32_t kept = LoadU32(base, q + 632);
  ppc::Call(ctx, base, sub_822627C8, q);
  ppc::CallVirtualSlot(ctx, base, q, 20, p);
  StoreU32(base, q + 632, kept);
  ppc::Call(ctx, base, sub_82296958, q, 0u, 0u);
  StoreU8(base, q + 597, 1);
}

// r3 = window, r4 = direction (0 back, 1 on): the window moves by one entry and the node that
// falls out is refilled. r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820E2E98) {
  const Slot w(ctx.r3.u32);
  const uint32_t direction = ctx.r4.u32;
  ctx.r3.u64 = 1;
  if (direction > 1) return;  // only the two directions are defined
  kSlotPumpReference.Store(base, w, LoadU32(base, kNow));
  const Item s = kSlotCurrentItem.Load(base, w), e = kSlotFirstItem.Load(base, w);
  Item t;
  int32_t index;
  if (direction == 0) {
    kSlotCurrentItem.Store(base, w, Item(kLinkBack.Load(base, s)));
    t = Item(kLinkBack.Load(base, e));
    index = kItemIndex.Load(base, e) - 1;
    kSlotFirstItem.Store(base, w, t);
  } else {
    kSlotCurrentItem.Store(base, w, Item(kLinkOn.Load(base, s)));
    t = e;
    index = kItemIndex.Load(base, Item(kLinkBack.Load(base, e))) + 1;
    kSlotFirstItem.Store(base, w, Item(kLinkOn.Load(base, e)));
  }
  const uint64_t id = EntryAt(base, w, Wrap(base, w, index));
  if (kItemId.Load(base, t) != id) {
    if (kItemReady.Load(base, t) == 0 && kItemRequest.Load(base, t) != 0) {
      ppc::Call(ctx, base, sub_821019E8, w.address() + kSlotReader, kItemRequest.Load(base, t));
      kSlotItemInFlight.Store(base, w, Item(0));
    }
    kItemRequest.Store(base, t, 0);
    kItemReady.Store(base, t, 0);
    kItemId.Store(base, t, id);
    kItemIndex.Store(base, t, index);
    const uint32_t number = ppc::Call(ctx, base, sub_820BBFA8, w, t).u32();
    if (kItemData.Load(base, t) != 0) {
      ppc::Call(ctx, base, sub_8210D230, kStateSlots, 1u, number);
      kItemData.Store(base, t, 0);
    }
  }
  if (kItemReady.Load(base, kSlotCurrentItem.Load(base, w)) != 0)
    ppc::Call(ctx, base, sub_820D3040, w);
  ctx.r3.u64 = 1;
}

// r3 = window: the reader stopped, the own data back to the player, every node's buffer and slot
// released and the window emptied.
PPC_FUNC_IMPL(__imp__sub_820D2968) {
  const Slot w(ctx.r3.u32);
  ppc::Call(ctx, base, sub_82101B98, w.address() + kSlotReader);
  const int32_t b = kSlotSelectedIndex.Load(base, w);
  const uint32_t p = kSlotPlayer.Load(base, w);
  StoreU32(base, p + kPlayerData, kItemData.Load(base, Node(w, std::clamp(b, 0, 5))));
  StoreU64(base, p + kPlayerIdentity, kSlotSelectedId.Load(base, w));
  const bool single = LoadU32(base, kModeHolder) == kSingleRaceMode;
  for (int32_t k = 0; k < NodeCount(base, w); ++k) {
    const Item node = Node(w, k);
    if (single || k != b) {
      const int32_t first = single ? 1 : static_cast<int32_t>(LoadU32(base, kPlayerCount));
      const int32_t t = k == b ? 0 : first + k - (k > b ? 1 : 0);
      if (kItemData.Load(base, node) != 0) {
        ppc::Call(ctx, base, sub_8210D230, kStateSlots, 1u, t);
        kItemData.Store(base, node, 0);
      }
      ppc::Call(ctx, base, sub_82350FE8, kSlotTable, t + 1, 0u, 0u);
    }
    kItemId.Store(base, node, 0);
    kItemIndex.Store(base, node, 0);
    kItemRequest.Store(base, node, 0);
    kLinkBack.Store(base, node, 0);
    kLinkOn.Store(base, node, 0);
    kItemData.Store(base, node, 0);
    kItemReady.Store(base, node, 0);
  }
  const int32_t entries = std::min(kSlotWantedItems.Load(base, w), kEntryCapacity);
  for (int32_t j = 0; j < entries; ++j)
    StoreU64(base, w.address() + 8 * static_cast<uint32_t>(j), 0);
  kSlotWantedItems.Store(base, w, 0);
  kSlotItemCount.Store(base, w, 0);
  kSlotFinished.Store(base, w, 0);
  kSlotCurrentItem.Store(base, w, Item(0));
  kSlotFirstItem.Store(base, w, Item(0));
  kSlotItemInFlight.Store(base, w, Item(0));
  kSlotState.Store(base, w, static_cast<int32_t>(kTearDownCapacity));
}

// r3 = an object with a window at +1048: tears it down when the object's byte +4715 is set.
PPC_FUNC_IMPL(__imp__sub_820DB018) {
  const uint32_t object = ctx.r3.u32;
  if (LoadU8(base, object + 4715) != 0) ppc::Call(ctx, base, sub_820D2968, object + 1048);
  ctx.r3.u64 = 1;
}

// r3 = selection list: rebuilt by the builder of the front end's mode.
PPC_FUNC_IMPL(__imp__sub_820D3020) {
  if (LoadU32(base, kFrontEndMode) == 3)
    sub_820BBAB8(ctx, base);
  else
    sub_820BB708(ctx, base);
}

// r3 = selection list, r4 = display position: the entry shown there. r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820D2C30) {
  const Slot v(ctx.r3.u32);
  const int32_t j = ctx.r4.s32;
  ctx.r3.u64 = 1;
  if (j < 0 || j >= kNodeCapacity) return;  // six display positions
  const Item e = Node(v, j);
  kItemRequest.Store(base, e, 0);
  kItemReady.Store(base, e, 0);
  const int32_t d =
      j + static_cast<int32_t>(kSlotItemWord.Load(base, v)) - kSlotSelectedIndex.Load(base, v);
  kItemId.Store(base, e, EntryAt(base, v, Wrap(base, v, d)));
  kItemIndex.Store(base, e, d);
  ctx.r3.u64 = 1;
}

// r3 = selection list, r4 = display entry: starts loading the entry's file when it has neither
// data nor a pending load and a buffer exists for its number. r3 := 0.
PPC_FUNC_IMPL(__imp__sub_820D2B28) {
  const Slot v(ctx.r3.u32);
  const Item e(ctx.r4.u32);
  ctx.r3.u64 = 0;
  if (kItemReady.Load(base, e) != 0 || kItemRequest.Load(base, e) != 0) return;
  const uint32_t number = ppc::Call(ctx, base, sub_820BBFA8, v, e).u32();
  if (ppc::Call(ctx, base, sub_820B0638, kItemData.at(e), number).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, kFileNameSize);
  const uint32_t name = frame.local();
  const int32_t i = ppc::Call(ctx, base, sub_822D2858, kNameListA, kItemId.Load(base, e)).s32();
  StoreU8(base, name, 0);
  ppc::Call(ctx, base, sub_822D2700, kNameListA, i, name, kFileNameSize);
  StoreU8(base, name + kFileNameSize - 1, 0);
  world_data::AppendBounded(base, name, kFileNameSize, kFileSuffix);
  const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, 1u).u32();
  kItemRequest.Store(base, e,
                     ppc::Call(ctx, base, sub_8210E1F0, v.address() + kSlotReader, name,
                               kItemReady.at(e), kItemData.Load(base, e), size, 1u)
                         .u32());
  kSlotItemInFlight.Store(base, v, e);
  ctx.r3.u64 = 0;
}
