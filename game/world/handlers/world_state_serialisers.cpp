// The race world's state programs through the state stream: the two world records, the common
// part of a participant record with its first section, its route tracker's two sections, the
// first player record's tail, its block at +18304, the relation block, the player route object,
// the route cursor, the world pointer block, and the fixed arrays of handles and entries. One
// program saves, restores or compares, as the stream's mode decides; the order of the transfers is
// the image format.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/world/racers/stream_transfers.h"
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;
using race_world::transfers::Array;
using race_world::transfers::kListEnd;

namespace {

constexpr uint32_t kFlags = kCategoryState;

// Arrays a stored pointer may point into, in the order that fixes the stored indexes.
constexpr Array kBodiesA{0x82B552D0, 74688}, kBodiesB{0x82B67690, 73600};
constexpr Array kBodiesD{0x82B8B4A0, 946176}, kBodiesE{0x82C724A0, 40736};
constexpr Array kWorldObjects{0x82ACF140, 130048};
const std::vector<Array> kBodies{kBodiesA, kBodiesB, kBodiesD, kBodiesE};
const std::vector<Array> kRacers{race_world::transfers::kPlayerRecordArea,
                                 race_world::transfers::kRacerRecordArea};
const std::vector<Array> kPlayers{race_world::transfers::kPlayerRecordArea};
const std::vector<Array> kAll{kBodiesA,
                              kBodiesB,
                              kBodiesD,
                              kBodiesE,
                              race_world::transfers::kPlayerRecordArea,
                              race_world::transfers::kRacerRecordArea,
                              kWorldObjects};
constexpr Array kStartPlaces{0x82CC8D50, 24};
constexpr Array kPlaceTableA{0x82679B50, 2848}, kPlaceTableB{0x8267A670, 6000};

// The world record's reset table, its element list and their sizes.
constexpr uint32_t kResetTable = 752, kResetEntries = 500, kResetEntrySize = 64;
constexpr uint32_t kElementList = 640, kElementListSize = 108, kElementCount = 704;

constexpr uint32_t kRoutePlacement = 0x8281FA78;  // its word +4 is saved through a global
constexpr uint32_t kRoutePlacementCopy = 0x827A7D58;

StateStream* Stream(uint8_t* base) { return kStateStream.get(base); }
bool StateOn(uint8_t* base) { return (Stream(base)->category_mask & kFlags) != 0; }

void T(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t size, uint32_t flags = kFlags) {
  race_world::transfers::Transfer(ctx, base, at, size, flags);
}
// `count` transfers of `size` bytes from `at` upwards.
void Run(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t count, uint32_t size) {
  for (uint32_t i = 0; i < count; ++i) T(ctx, base, at + size * i, size);
}
// Another serialiser on a part of the record, only while the stream carries the race state.
void Guarded(PPCContext& ctx, uint8_t* base, PPCFunc* serialiser, uint32_t at) {
  if (StateOn(base)) rex::ppc::Call(ctx, base, serialiser, at);
}

// Name texts of fields that have one; the others pass none (the name is not part of the image).
constexpr uint32_t kNoName = 0;

// A field serialiser of the common form: r3 = the stream, r4 = the field's name text, r5 = the
// owner, r6 = the field, r7 = the categories, then a list of words ended by the list marker: r8
// to r10, then the outgoing argument slots.
void FieldCall(PPCContext& ctx, uint8_t* base, PPCFunc* serialiser, uint32_t name, uint32_t owner,
               uint32_t field, const std::vector<uint32_t>& list) {
  std::vector<uint32_t> args{kStateStream.address(), name, owner, field, kFlags};
  args.insert(args.end(), list.begin(), list.end());
  args.push_back(kListEnd);
  const uint32_t extra = args.size() > 8 ? uint32_t(args.size() - 8) : 0;
  rex::ppc::GuestStackFrame frame(ctx, base, 0, extra);
  for (uint32_t k = 0; k < args.size(); ++k) {
    if (k < 8) {
      ctx.gpr(3 + k).u64 = args[k];
    } else {
      StoreU64(base, frame.outgoing_arg(k + 1), args[k]);
    }
  }
  serialiser(ctx, base);
}
// A pointer field stored as the index of the array holding it and the offset in that array.
void P(PPCContext& ctx, uint8_t* base, uint32_t owner, uint32_t field,
       const std::vector<Array>& arrays, uint32_t name = kNoName) {
  std::vector<uint32_t> list;
  for (const auto& [start, size] : arrays) {
    list.push_back(start);
    list.push_back(size);
  }
  FieldCall(ctx, base, sub_820D5A38, name, owner, field, list);
}
// A pointer into a per-code state area, with its candidate codes.
void SlotRef(PPCContext& ctx, uint8_t* base, uint32_t owner, uint32_t field,
             const std::vector<uint32_t>& codes) {
  FieldCall(ctx, base, sub_820D64E0, kNoName, owner, field, codes);
}
// A field serialiser called with the pointer-field registers and no list.
void Plain(PPCContext& ctx, uint8_t* base, PPCFunc* serialiser, uint32_t owner, uint32_t field,
           uint32_t name = kNoName) {
  rex::ppc::Call(ctx, base, serialiser, kStateStream.address(), name, owner, field, kFlags);
}
// Elements of a fixed array, each while the stream's categories meet `flags`. r3 = the stream,
// r6 = the array, r7 = the flags.
void Elements(PPCContext& ctx, uint8_t* base, PPCFunc* element, uint32_t count, uint32_t stride) {
  const uint32_t stream = ctx.r3.u32, first = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < count; ++i) {
    if ((GuestRef<StateStream>(stream).get(base)->category_mask & flags) == 0) continue;
    rex::ppc::Call(ctx, base, element, first + stride * i);
  }
}

}  // namespace

// r3 = the world record (0x82CCB1B0): its words, its reset table (counted; reset on reading), its
// element list with the stored count, its state-slot references and its 32 object pointers.
PPC_FUNC_IMPL(__imp__sub_820ED830) {
  const uint32_t r = ctx.r3.u32;
  for (const auto& [at, size] : std::initializer_list<Array>{{32, 4},
                                                             {36, 1},
                                                             {56, 2},
                                                             {58, 2},
                                                             {60, 1},
                                                             {576, 4},
                                                             {39552, 2},
                                                             {39812, 4},
                                                             {580, 32},
                                                             {32752, 6800},
                                                             {40, 4}})
    T(ctx, base, r + at, size);
  Guarded(ctx, base, sub_820D3408, r + 624);

  T(ctx, base, r + kResetTable, kResetEntries * kResetEntrySize, 0);
  if (Stream(base)->mode == kStreamRead) {
    for (uint32_t i = 0; i < kResetEntries; ++i)
      rex::ppc::Call(ctx, base, sub_82347CB0, r + kResetTable + kResetEntrySize * i);
  }
  T(ctx, base, r + kElementList, kElementListSize, 0);

  // The element count, then the elements: written (or compared) one by one from the list, or,
  // when reading, the list emptied and rebuilt with exactly the stored count. A compare pass
  // walks the list like a save, so comparing leaves the list as it was.
  {
    rex::ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t count = frame.local();
    StoreU32(base, count, LoadU32(base, r + kElementCount));
    T(ctx, base, count, 4);
    if (Stream(base)->mode != kStreamRead) {
      rex::ppc::Call(ctx, base, sub_8234BCA0, r + kElementList, 0x820E3010u, r);
    } else {
      rex::ppc::Call(ctx, base, sub_82347CD0, r + kElementList);
      const int32_t n = int32_t(LoadU32(base, count));
      for (int32_t i = 0; i < n; ++i) rex::ppc::Call(ctx, base, sub_820E3010, 0u, r);
    }
  }

  SlotRef(ctx, base, r, r + 28, {13});
  SlotRef(ctx, base, r, r + 44, {13});
  SlotRef(ctx, base, r, r + 48, {13});
  SlotRef(ctx, base, r, r + 52, {6});
  for (uint32_t k = 0; k < 32; ++k) {
    SlotRef(ctx, base, r, r + 39556 + 4 * k, {1, 2});
    P(ctx, base, r, r + 39684 + 4 * k, kAll);
  }
  for (const auto& [at, size] : std::initializer_list<Array>{
           {64, 128}, {192, 128}, {320, 128}, {448, 128}, {0, 28}, {612, 12}})
    T(ctx, base, r + at, size, 0);
}

// r3 = the world record at 0x82CD84E0.
PPC_FUNC_IMPL(__imp__sub_820F2C70) {
  const uint32_t r = ctx.r3.u32;
  rex::ppc::Call(ctx, base, sub_820D3408, r);
  T(ctx, base, r + 15760, 2);
  T(ctx, base, r + 15762, 2);
  T(ctx, base, r + 15764, 12);
  Plain(ctx, base, sub_820D6478, r, r + 16);
  Plain(ctx, base, sub_820EE8E0, r, r + 13840);
  T(ctx, base, r + 7696, 6144);
}

// r3 = a participant record: its common 18288-byte part.
PPC_FUNC_IMPL(__imp__sub_820F7050) {
  const uint32_t r = ctx.r3.u32;
  rex::ppc::Call(ctx, base, sub_820F5418, r);
  T(ctx, base, r + 15488, 16);
  T(ctx, base, r + 15504, 16);
  Run(ctx, base, r + 18244, 3, 4);
  T(ctx, base, r + 18260, 4);
  T(ctx, base, r + 18264, 2);
  T(ctx, base, r + 18266, 2);
  Run(ctx, base, r + 18268, 3, 1);
  T(ctx, base, r + 18272, 4);
  T(ctx, base, r + 18280, 4);
  T(ctx, base, r + 18284, 1);
  T(ctx, base, r + 15520, 32);
  T(ctx, base, r + 18256, 4);
  T(ctx, base, r + 18276, 4);
  Guarded(ctx, base, sub_820F6518, r + 15552);
  P(ctx, base, r, r + 18240, kBodies);
}

// r3 = a participant record: the first section of its common part (up to +15487).
PPC_FUNC_IMPL(__imp__sub_820F5418) {
  const uint32_t r = ctx.r3.u32;
  Guarded(ctx, base, sub_82279638, r + 16);
  Guarded(ctx, base, sub_82283AF8, r + 256);
  Guarded(ctx, base, sub_820E81D8, r + 13280);
  Guarded(ctx, base, sub_820E1CA8, r + 13488);
  Guarded(ctx, base, sub_820ECCD8, r + 13696);
  P(ctx, base, r, r + 14800, {kStartPlaces});
  for (const auto& [at, size] : std::initializer_list<Array>{
           {14804, 4}, {14808, 256}, {15064, 4}, {15068, 24}, {15092, 24}, {15116, 4}, {15120, 4}})
    T(ctx, base, r + at, size);
  Guarded(ctx, base, sub_820F0F50, r + 15124);
  T(ctx, base, r + 15168, 4);
  T(ctx, base, r + 15184, 16);
  T(ctx, base, r + 15200, 2);
  Run(ctx, base, r + 15202, 3, 1);
  T(ctx, base, r + 15208, 4);
  T(ctx, base, r + 15212, 4);
  Run(ctx, base, r + 15216, 14, 1);
  Run(ctx, base, r + 15232, 4, 4);
  T(ctx, base, r + 15248, 16);
  T(ctx, base, r + 15264, 64);
  T(ctx, base, r + 15328, 4);
  P(ctx, base, r, r + 15332, {kPlaceTableA, kPlaceTableB});
  T(ctx, base, r + 15344, 64);
  T(ctx, base, r + 15408, 8);
  T(ctx, base, r + 15416, 4);
  T(ctx, base, r + 15420, 4);
  T(ctx, base, r + 15424, 32);
  Run(ctx, base, r + 15456, 4, 1);
  Run(ctx, base, r + 15460, 5, 4);
  Run(ctx, base, r + 15480, 3, 1);
  T(ctx, base, r + 15484, 4);
}

// r3 = a route tracker: its own fields, the route placement word through its global, its second
// section and its two racer pointers.
PPC_FUNC_IMPL(__imp__sub_820F6518) {
  const uint32_t r = ctx.r3.u32;
  T(ctx, base, r + 2032, 16);
  Run(ctx, base, r + 2560, 4, 4);
  StoreU32(base, kRoutePlacementCopy,
           rex::ppc::Call(ctx, base, sub_820FBE68, kRoutePlacement).u32());
  T(ctx, base, kRoutePlacementCopy, 4);
  Run(ctx, base, r + 2576, 15, 4);
  Run(ctx, base, r + 2636, 10, 1);
  Run(ctx, base, r + 2652, 4, 4);
  Run(ctx, base, r + 2668, 3, 1);
  T(ctx, base, r + 2048, 256);
  T(ctx, base, r + 2304, 256);
  T(ctx, base, r + 2672, 4);
  Guarded(ctx, base, sub_820F36B0, r);
  P(ctx, base, r, r + 2016, kRacers);
  P(ctx, base, r, r + 2648, kRacers);
}

// r3 = a route tracker: its second section.
PPC_FUNC_IMPL(__imp__sub_820F1008) {
  const uint32_t r = ctx.r3.u32;
  T(ctx, base, r + 464, 4);
  Run(ctx, base, r + 476, 5, 4);
  Run(ctx, base, r + 712, 3, 4);
  T(ctx, base, r + 528, 16);
  T(ctx, base, r + 688, 16);
  T(ctx, base, r + 704, 1);
  Run(ctx, base, r + 544, 3, 4);
  Run(ctx, base, r + 705, 6, 1);
  Run(ctx, base, r + 496, 4, 1);
  T(ctx, base, r + 512, 1);
  T(ctx, base, r + 513, 1);
  Run(ctx, base, r + 500, 3, 4);
  Guarded(ctx, base, sub_820D9E58, r + 16);
  Guarded(ctx, base, sub_820D67E0, r + 368);
  for (uint32_t at : {468u, 724u, 732u}) Guarded(ctx, base, sub_820D84B8, r + at);
  for (uint32_t at : {560u, 592u, 624u, 656u}) Guarded(ctx, base, sub_820E8168, r + at);
  P(ctx, base, r, r + 4, kRacers);
  P(ctx, base, r, r + 0, kRacers);
  P(ctx, base, r, r + 8, kRacers);
}

// r3 = the block at a player record's +18304.
PPC_FUNC_IMPL(__imp__sub_820F1EB0) {
  const uint32_t r = ctx.r3.u32;
  Run(ctx, base, r + 256, 3, 4);
  Run(ctx, base, r + 280, 4, 1);
  Run(ctx, base, r + 284, 3, 4);
  Run(ctx, base, r + 304, 3, 16);
  T(ctx, base, r + 380, 4);
  T(ctx, base, r + 440, 4);
  Run(ctx, base, r + 444, 3, 1);
  Run(ctx, base, r + 448, 4, 4);
  T(ctx, base, r + 468, 4);
  T(ctx, base, r + 472, 4);
  T(ctx, base, r + 480, 16);
  Run(ctx, base, r + 496, 5, 1);
  Run(ctx, base, r + 504, 3, 4);
  T(ctx, base, r + 548, 4);
  T(ctx, base, r + 556, 1);
  T(ctx, base, r + 568, 2);
  T(ctx, base, r + 570, 1);
  T(ctx, base, r + 571, 1);
  Run(ctx, base, r + 828, 7, 4);
  for (const auto& [at, size] : std::initializer_list<Array>{{412, 28},
                                                             {516, 28},
                                                             {352, 3},
                                                             {356, 12},
                                                             {368, 12},
                                                             {384, 12},
                                                             {396, 12},
                                                             {296, 4},
                                                             {408, 4},
                                                             {464, 4},
                                                             {544, 4},
                                                             {552, 4}})
    T(ctx, base, r + at, size);
  Plain(ctx, base, sub_820EE878, r, r);
  const std::vector<Array> own{{r, 256}};
  for (uint32_t at : {268u, 272u, 276u}) P(ctx, base, r, r + at, own);
  P(ctx, base, r, r + 560, kPlayers);
  P(ctx, base, r, r + 564, kBodies);
  for (uint32_t i = 0; i < 64; ++i) P(ctx, base, r, r + 572 + 4 * i, kBodies);
}

// r3 = the stream, r6 = the first of four graph handles, r7 = categories: each handle through
// its serialiser while the stream's categories meet r7.
PPC_FUNC_IMPL(__imp__sub_820EE810) { Elements(ctx, base, sub_820D84B8, 4, 8); }

// The same over the 16 entries of 16 bytes from r6, and over the 96 entries of 20 bytes.
PPC_FUNC_IMPL(__imp__sub_820EE878) { Elements(ctx, base, sub_820DD388, 16, 16); }
PPC_FUNC_IMPL(__imp__sub_820EE8E0) { Elements(ctx, base, sub_820E33B0, 96, 20); }

// r3 = a relation block: its fields, its level trackers and speed record, and its pointers into
// the racer records.
PPC_FUNC_IMPL(__imp__sub_820ECCD8) {
  const uint32_t r = ctx.r3.u32;
  Run(ctx, base, r + 116, 4, 1);
  Run(ctx, base, r + 120, 7, 4);
  Run(ctx, base, r + 252, 5, 4);
  Run(ctx, base, r + 640, 6, 4);
  T(ctx, base, r + 664, 1);
  T(ctx, base, r + 724, 4);
  Run(ctx, base, r + 728, 4, 1);
  T(ctx, base, r + 824, 1);
  Run(ctx, base, r + 860, 3, 4);
  T(ctx, base, r + 904, 1);
  T(ctx, base, r + 917, 1);
  T(ctx, base, r + 920, 4);
  Run(ctx, base, r + 956, 4, 1);
  T(ctx, base, r + 960, 4);
  Run(ctx, base, r + 1056, 4, 4);
  Run(ctx, base, r + 1080, 3, 4);
  T(ctx, base, r + 1096, 4);
  for (const auto& [at, size] : std::initializer_list<Array>{
           {148, 8},  {156, 32}, {188, 8},  {272, 15},  {288, 60}, {348, 60}, {468, 60},
           {528, 60}, {616, 24}, {676, 24}, {740, 24},  {764, 24}, {788, 24}, {812, 6},
           {818, 6},  {905, 6},  {911, 6},  {1024, 32}, {1076, 3}, {612, 4},  {668, 4},
           {856, 4},  {900, 4},  {408, 60}, {588, 24},  {700, 24}})
    T(ctx, base, r + at, size);
  for (uint32_t at : {4u, 32u, 60u, 88u, 196u, 224u, 828u, 872u, 924u})
    Guarded(ctx, base, sub_820E21F0, r + at);
  Guarded(ctx, base, sub_82254228, r + 976);
  for (const auto& [at, name] :
       std::initializer_list<std::pair<uint32_t, uint32_t>>{{0, 0x82010F60},
                                                            {672, 0x82011118},
                                                            {732, 0x820110F8},
                                                            {736, 0x820110E0},
                                                            {952, 0x820110C8},
                                                            {1092, 0x820110B0},
                                                            {1072, 0x820110A0}})
    P(ctx, base, r, r + at, kRacers, name);
}

// r3 = a player route object: its fields, its second section and lane map block, and its three
// racer pointers.
PPC_FUNC_IMPL(__imp__sub_820F36B0) {
  const uint32_t r = ctx.r3.u32;
  for (const auto& [at, size] : std::initializer_list<Array>{
           {1968, 16}, {1984, 4}, {1988, 4}, {1992, 1}, {1993, 1}, {2008, 1}, {1996, 4}, {2000, 4}})
    T(ctx, base, r + at, size);
  Guarded(ctx, base, sub_820F1008, r);
  Guarded(ctx, base, sub_820E4828, r + 752);
  P(ctx, base, r, r + 1952, kRacers, 0x82010E20);
  P(ctx, base, r, r + 2004, kRacers, 0x820112C0);
  P(ctx, base, r, r + 1956, kRacers, 0x82011040);
}

// r3 = a route cursor: its four handles, then its placement bytes.
PPC_FUNC_IMPL(__imp__sub_820F0F50) {
  const uint32_t r = ctx.r3.u32;
  Plain(ctx, base, sub_820EE810, r, r, 0x820111FC);
  T(ctx, base, r + 32, 8);
  T(ctx, base, r + 40, 1);
  T(ctx, base, r + 41, 1);
  T(ctx, base, r + 42, 2);
}

// r3 = the first player record: its common part, its tail fields, its block at +18304 and its
// view block, and its pointer into the loaded-model block.
PPC_FUNC_IMPL(__imp__sub_820F77C0) {
  const uint32_t r = ctx.r3.u32;
  rex::ppc::Call(ctx, base, sub_820F7050, r);
  T(ctx, base, r + 19172, 4);
  Run(ctx, base, r + 19176, 4, 1);
  T(ctx, base, r + 19168, 4);
  Guarded(ctx, base, sub_820F1EB0, r + 18304);
  Guarded(ctx, base, sub_8215CFF8, r + 19180);
  P(ctx, base, r, r + 18288, {{0x828738F0, 72}}, 0x82011318);
  T(ctx, base, r + 18292, 3, 0);
}

// r3 = the world pointer block (0x8276FB10): its two record arrays, then its six pointers into
// them, so that reading restores the records before the pointers.
PPC_FUNC_IMPL(__imp__sub_820EE280) {
  const uint32_t w = ctx.r3.u32;
  Plain(ctx, base, sub_820E4018, w, w + 24, 0x820111DC);
  Plain(ctx, base, sub_820E4080, w, w + 424, 0x820111CC);
  for (uint32_t f = 0; f < 6; ++f)
    P(ctx, base, w, w + 4 * f, {{w + 24, 400}, {w + 424, 144}}, 0x820111B0);
}
