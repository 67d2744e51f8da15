// Save, restore and compare of racer-side records through the state stream: each record is one
// fixed list of transfers (the stream's mode decides the direction), pointer fields go as array
// index and offset against the arrays they may point into; two array walkers that skip every
// element outside the stream's categories; one list node re-linked after reading; and the
// clearing of one word before snapshot playback.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/world/racers/stream_transfers.h"
#include "game/world/stream/state_stream.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;
using namespace race_world::transfers;

namespace {

constexpr Array kQ1{0x82B552D0, 0x123C0}, kQ2{0x82B67690, 0x11F80}, kQ3{0x82B8B4A0, 0xE7000},
    kQ4{0x82C724A0, 0x9F20};
constexpr Array kWorldObjects{0x82ACF140, 0x1FC00};
constexpr Array kDrawInstances{0x82B16E10, 0x7D80};
constexpr Array kNodeArea0{0x82CD84F0, 0x1E00}, kNodeArea1{0x82CD4ED0, 0x1E00};

constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kNodeRegion = 13;
constexpr uint32_t kLabelFormat = 0x82010E08;
constexpr uint32_t kOwnerNodeList = 640;

void ElementWalk(PPCContext& ctx, uint8_t* base, uint32_t count, uint32_t stride,
                 void (*element)(PPCContext&, uint8_t*)) {
  const uint32_t stream = ctx.r3.u32;
  const uint32_t first = ctx.r6.u32;
  const uint32_t flags = ctx.r7.u32;
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t label = frame.local(0);
  for (uint32_t i = 0; i < count; ++i) {
    ppc::Call(ctx, base, sub_8259D1B0, label, kLabelFormat, i);
    if ((GuestRef<StateStream>(stream).get(base)->category_mask & flags) == 0) continue;
    ppc::Call(ctx, base, element, first + stride * i);
  }
}

}  // namespace

// r3 = record: its flags, words and bytes, then its two racer pointers.
PPC_FUNC_IMPL(__imp__sub_820D67E0) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r, {{16, 16}, {32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}, {37, 1}, {38, 1},
                           {40, 4},  {44, 4}, {48, 4}, {52, 4}, {56, 4}, {60, 4}, {64, 1}, {65, 1},
                           {66, 1},  {76, 4}, {80, 4}, {84, 4}, {88, 1}, {0, 4}});
  RacerPointer(ctx, base, 0x82010E20, r, r + 68);
  RacerPointer(ctx, base, 0x82010E10, r, r + 72);
}

// r3 = record: nine vectors, two bytes, two 96-byte blocks and the racer pointer.
PPC_FUNC_IMPL(__imp__sub_820D9E58) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r,
            {{192, 16},
             {208, 16},
             {224, 16},
             {240, 16},
             {256, 16},
             {272, 16},
             {288, 16},
             {304, 16},
             {320, 16},
             {336, 1},
             {337, 1},
             {0, 96},
             {96, 96}});
  RacerPointer(ctx, base, 0x82010E20, r, r + 340);
}

// r3 = a racer's route block: its racer pointer, eleven words and four globals, the last one
// counted only.
PPC_FUNC_IMPL(__imp__sub_820DA7D8) {
  const uint32_t r = ctx.r3.u32;
  RacerPointer(ctx, base, 0x82010E50, r, r);
  for (uint32_t at = 4; at <= 44; at += 4) Transfer(ctx, base, r + at, 4);
  Transfer(ctx, base, 0x8276F8E0, 4);
  Transfer(ctx, base, 0x8276F8E4, 4);
  Transfer(ctx, base, 0x826B2130, 1);
  Transfer(ctx, base, 0x826B4054, 4, 0);
}

// r3 = record: three words and a pointer into the four object arrays.
PPC_FUNC_IMPL(__imp__sub_820DD388) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r, {{8, 4}, {12, 4}, {4, 4}});
  Pointer(ctx, base, 0x82010E5C, r, r, {kQ1, kQ2, kQ3, kQ4});
}

// r3 = the score tally: 33 fields, two pointers into the world object and draw instance arrays
// and two tables of 50 pointers into the object arrays.
PPC_FUNC_IMPL(__imp__sub_820DD488) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r,
            {{8, 4},     {32, 4},    {1252, 4},   {1256, 1},  {1260, 4},  {1744, 1},   {1852, 1},
             {1911, 1},  {1912, 4},  {1916, 4},   {1920, 1},  {16, 8},    {36, 8},     {244, 200},
             {444, 200}, {644, 200}, {844, 200},  {1244, 8},  {1304, 40}, {1544, 200}, {1748, 8},
             {1788, 8},  {1796, 24}, {1820, 24},  {1844, 8},  {1853, 50}, {1903, 2},   {1905, 2},
             {1907, 2},  {1909, 2},  {1044, 200}, {1264, 40}, {1756, 32}});
  Pointer(ctx, base, 0x82010ED0, r, r + 24, {kWorldObjects});
  Pointer(ctx, base, 0x82010EAC, r, r + 28, {kDrawInstances});
  for (uint32_t i = 0; i < 50; ++i)
    Pointer(ctx, base, 0x82010E8C, r, r + 44 + 4 * i, {kQ1, kQ2, kQ3, kQ4});
  for (uint32_t i = 0; i < 50; ++i) {
    Pointer(ctx, base, 0x82010E68, r, r + 1344 + 4 * i, {kQ1, kQ2, kQ3, kQ4});
  }
}

// One node of an owner's node list: its pointer (into the two node areas or the region pool's
// block 13), its value and its point. Reading re-links the node into the owner's list with the
// values read. r3 = node (0 when reading), r4 = owner record.
PPC_FUNC_IMPL(__imp__sub_820E3010) {
  const uint32_t node_in = ctx.r3.u32;
  const uint32_t owner = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t pointer = frame.local(0);
  const uint32_t value = frame.local(4);
  const uint32_t point = frame.local(16);
  StoreU32(base, pointer, node_in);
  const uint32_t block = ppc::Call(ctx, base, sub_8210D390, kRegionPool, kNodeRegion, 0u).u32();
  const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kRegionPool, kNodeRegion).u32();
  Pointer(ctx, base, 0x82010F90, owner, pointer, {kNodeArea0, kNodeArea1, {block, size}});
  // Compare passes take the writing path too, so that comparing never re-links a node.
  const bool reading = kStateStream.get(base)->mode == kStreamRead;
  if (!reading) {
    const uint32_t node = LoadU32(base, pointer);
    StoreU32(base, value, LoadU32(base, node + 12));
    for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, point + k, LoadU32(base, node + k));
    StoreU32(base, point + 12, 0);
  }
  Transfer(ctx, base, value, 4);
  Transfer(ctx, base, point, 16);
  if (!reading) return;
  const uint32_t node = LoadU32(base, pointer);
  ppc::Call(ctx, base, sub_8234DD70, owner + kOwnerNodeList, node, point, LoadF32(base, value),
            LoadU32(base, node + 52));
}

// Two 200-byte elements from r6, each through its serialiser when the stream's categories meet
// r7. r3 = stream, r4 = constant, r5 = owner, r6 = element 0, r7 = category flags.
PPC_FUNC_IMPL(__imp__sub_820E4018) { ElementWalk(ctx, base, 2, 200, sub_820D5548); }

// Six 24-byte elements, likewise.
PPC_FUNC_IMPL(__imp__sub_820E4080) { ElementWalk(ctx, base, 6, 24, sub_820D5468); }

// r3 = a lane map block: its two vectors, eight words and four bytes, its lateral map when the
// stream carries the race state, and its three racer pointers.
PPC_FUNC_IMPL(__imp__sub_820E4828) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r,
            {{1120, 16},
             {1136, 16},
             {1152, 4},
             {1156, 4},
             {1160, 4},
             {1164, 4},
             {1168, 4},
             {1172, 4},
             {1176, 4},
             {1180, 4},
             {1196, 1},
             {1197, 1},
             {1198, 1},
             {1199, 1}});
  if (RaceStateOn(base)) ppc::Call(ctx, base, sub_820D71B8, r);
  RacerPointer(ctx, base, 0x8201104C, r, r + 1184);
  RacerPointer(ctx, base, 0x82011040, r, r + 1192);
  RacerPointer(ctx, base, 0x82010E20, r, r + 1188);
}

// r3 = the effects context: clears its 64-bit word +483776 before snapshot playback.
PPC_FUNC_IMPL(__imp__sub_820E13F8) { StoreU64(base, ctx.r3.u32 + 483776, 0); }
