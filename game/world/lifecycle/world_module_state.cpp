// The world module's whole state through the state stream: the raw record first, then each array
// element again with its pointer fields carried as offsets from the tables they point into, so a
// restored module points into the current tables even when those moved.
#include "game/world/stream/state_stream.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;

namespace {

constexpr uint32_t kModule = 0x82ABBF70;
constexpr uint32_t kModuleSize = 0x420A0;
constexpr uint32_t kFlags = kCategoryState;

// Regions of the module record.
constexpr uint32_t kGroups = 0x4, kGroupCount = 255, kGroupSize = 288;
constexpr uint32_t kGates = 0x11EE4, kGateCount = 7, kGateSize = 32;
constexpr uint32_t kTimedElements = 0x11FC4;
constexpr uint32_t kLinkRecords = 0x12BC4;
constexpr uint32_t kObjects = 0x131D0;
constexpr uint32_t kRoutes = 0x32DD0, kRouteCount = 254, kRouteSize = 80;
constexpr uint32_t kStreamingRegion = 0x37D30;
constexpr uint32_t kPointMap = 0x82AB20B8;

// Words of the range table record (module +0) holding the bases of the read-only tables.
constexpr uint32_t kGateTable = 44, kTimedTable = 52, kLinkTable = 68, kSharedTable = 76;

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count) {
  ppc::Call(ctx, base, sub_820BF2D8, kStateStream, field, count, kFlags);
}

void Pointer(PPCContext& ctx, uint8_t* base, uint32_t origin, uint32_t field) {
  ppc::Call(ctx, base, sub_8232E110, kStateStream, 0u, 0u, origin, field, kFlags);
}

// A pointer field whose base is a word of the range table, read at the moment of the transfer.
void TablePointer(PPCContext& ctx, uint8_t* base, uint32_t table_word, uint32_t field) {
  const uint32_t ranges = LoadU32(base, kModule);
  Pointer(ctx, base, LoadU32(base, ranges + table_word), field);
}

bool StateOn(uint8_t* base, uint32_t flags) {
  return (kStateStream.get(base)->category_mask & flags) != 0;
}

}  // namespace

// One 24-byte timed element: its bytes, then its table pointers +0 and +4.
PPC_FUNC_IMPL(__imp__sub_823321B0) {
  const uint32_t element = ctx.r3.u32;
  Transfer(ctx, base, element, 24);
  TablePointer(ctx, base, kTimedTable, element + 0);
  TablePointer(ctx, base, kSharedTable, element + 4);
}

// One 12-byte link record: its bytes, then its pointers +4 and +0.
PPC_FUNC_IMPL(__imp__sub_82332A68) {
  const uint32_t element = ctx.r3.u32;
  Transfer(ctx, base, element, 12);
  TablePointer(ctx, base, kLinkTable, element + 4);
  TablePointer(ctx, base, kSharedTable, element + 0);
}

// r3 = stream, r4 and r5 = label and owner (not read), r6 = the 255 group records, r7 = category
// flags.
PPC_FUNC_IMPL(__imp__sub_823417E8) {
  const uint32_t array = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < kGroupCount; ++i) {
    if (StateOn(base, flags)) ppc::Call(ctx, base, sub_8233F8A8, array + i * kGroupSize);
  }
}

// r3 = stream, r4 and r5 = label and owner (not read), r6 = the 7 gate records, r7 = category
// flags.
PPC_FUNC_IMPL(__imp__sub_8233EB48) {
  const uint32_t array = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < kGateCount; ++i) {
    if (!StateOn(base, flags)) continue;
    const uint32_t gate = array + i * kGateSize;
    Transfer(ctx, base, gate, kGateSize);
    TablePointer(ctx, base, kGateTable, gate);
  }
}

// r3 = stream, r4 and r5 = label and owner (not read), r6 = the 254 route records, r7 = category
// flags.
PPC_FUNC_IMPL(__imp__sub_8233ED28) {
  const uint32_t array = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < kRouteCount; ++i) {
    if (!StateOn(base, flags)) continue;
    const uint32_t route = array + i * kRouteSize;
    Transfer(ctx, base, route, kRouteSize);
    TablePointer(ctx, base, kSharedTable, route + 52);
  }
}

// r3 = the world module record.
PPC_FUNC_IMPL(__imp__sub_82341850) {
  const uint32_t w = ctx.r3.u32;
  Transfer(ctx, base, w, kModuleSize);
  ppc::Call(ctx, base, sub_823417E8, kStateStream, 0u, 0u, w + kGroups, kFlags);
  ppc::Call(ctx, base, sub_8233EB48, kStateStream, 0u, 0u, w + kGates, kFlags);
  ppc::Call(ctx, base, sub_8233EBF0, kStateStream, 0u, 0u, w + kTimedElements, kFlags);
  ppc::Call(ctx, base, sub_8233EC58, kStateStream, 0u, 0u, w + kLinkRecords, kFlags);
  ppc::Call(ctx, base, sub_8233ECC0, kStateStream, 0u, 0u, w + kObjects, kFlags);
  ppc::Call(ctx, base, sub_8233ED28, kStateStream, 0u, 0u, w + kRoutes, kFlags);
  ppc::Call(ctx, base, sub_82336828, kStateStream, 0u, 0u, w + kStreamingRegion, kFlags);
  const uint32_t objects = w + kObjects;
  const uint32_t origins[6] = {objects, objects, w + kRoutes, objects, objects, kPointMap};
  for (uint32_t i = 0; i < 6; ++i) Pointer(ctx, base, origins[i], w + 0x3EC64 + 4 * i);
}
