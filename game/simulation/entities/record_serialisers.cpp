// Save, load and compare of the simulation's records through the state stream: the array
// serialisers that walk a fixed array with an element serialiser, one local player record, and
// the group and incident record at 0x82AFE018. The order, sizes and categories of the transfers
// are the stored format: a snapshot is only readable by the same walk.
#include "game/simulation/local_player_record.h"
#include "game/simulation/race_world_state.h"
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace state_stream;

namespace {

constexpr uint32_t kListEnd = 0xCDCDCDCD;
// A transfer with no category: counted in the requested bytes, never moved or compared.
constexpr uint32_t kCountedOnly = 0;

// Names of the walked fields in the game image (diagnostics only).
constexpr uint32_t kViewMachineName = 0x8203F0E8;
constexpr uint32_t kLinkEntryName = 0x8203F080;
constexpr uint32_t kIncidentsName = 0x82018E64;

// The viewports' state machines, the one range a local player record's machine pointer lies in.
constexpr uint32_t kViewStateMachines = 0x82873940;
constexpr uint32_t kViewStateMachinesSize = 2 * 11920;

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count, uint32_t flags) {
  ppc::Call(ctx, base, sub_820BF2D8, kStateStream, field, count, flags);
}

bool InCategory(const uint8_t* base, uint32_t flags) {
  return (LoadU32(base, kStateStream + offsetof(StateStream, category_mask)) & flags) != 0;
}

// Applies the element serialiser to each of `count` elements of `stride` bytes from r6, testing
// the category mask against r7 anew before each element.
void WalkArray(PPCContext& ctx, uint8_t* base, PPCFunc* element, uint32_t count, uint32_t stride) {
  const uint32_t first = ctx.r6.u32;
  const uint32_t flags = ctx.r7.u32;
  for (uint32_t i = 0; i < count; ++i) {
    if (InCategory(base, flags)) ppc::Call(ctx, base, element, first + stride * i);
  }
}

// Fields of the group and incident record after its leading part, in the order they are walked.
struct Span {
  uint32_t offset, size;
};
constexpr Span kGroupFields[] = {{312, 4},  {316, 1},  {317, 1},  {1008, 1}, {1012, 4},
                                 {1016, 4}, {1020, 4}, {1024, 4}, {1028, 4}, {1032, 4},
                                 {1036, 4}, {1040, 4}, {1044, 4}, {1048, 4}, {304, 8}};
constexpr uint32_t kIncidentRecords = 576;
constexpr uint32_t kGroupCountedBlock = 318;
constexpr uint32_t kGroupCountedSize = 256;

}  // namespace

// Six incident records of 72 bytes.
PPC_FUNC_IMPL(__imp__sub_8227D980) { WalkArray(ctx, base, sub_822576D0, 6, 72); }
// Six wheel entries of 192 bytes.
PPC_FUNC_IMPL(__imp__sub_8227D9E8) { WalkArray(ctx, base, sub_82260F18, 6, 192); }
// Eight part entries of 208 bytes.
PPC_FUNC_IMPL(__imp__sub_8227DA50) { WalkArray(ctx, base, sub_822594D8, 8, 208); }
// The two local player records.
PPC_FUNC_IMPL(__imp__sub_8228D3E0) {
  WalkArray(ctx, base, sub_8227E858, kLocalPlayerRecords.count, kLocalPlayerRecordSize);
}
// The 128 woken world entity records.
PPC_FUNC_IMPL(__imp__sub_8228A3F8) {
  WalkArray(ctx, base, sub_822783D0, kActiveEntities.count, kActiveEntities.stride);
}

// Thirty-two link entries of 32 bytes: 16 bytes of their own and the pointer at +0, stored
// against the state-slot blocks of codes 1 and 2.
PPC_FUNC_IMPL(__imp__sub_8228A460) {
  const uint32_t first = ctx.r6.u32;
  const uint32_t flags = ctx.r7.u32;
  for (uint32_t i = 0; i < 32; ++i) {
    if (!InCategory(base, flags)) continue;
    const uint32_t entry = first + 32 * i;
    Transfer(ctx, base, entry + 16, 16, kCategoryState);
    ppc::Call(ctx, base, sub_82336640, kStateStream, kLinkEntryName, entry, entry, kCategoryState,
              1u, 2u, kListEnd);
  }
}

// One local player record: the common object part, the camera matrix when there is one, its
// own fields, the shape sub-record (state category only), the state machine pointer and the
// triangle table, which is only counted.
PPC_FUNC_IMPL(__imp__sub_8227E858) {
  const LocalPlayerRef record(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8226E038, record);
  const uint32_t matrix = sim_entity::kMatrix.Load(base, record).address();
  if (matrix != 0) Transfer(ctx, base, matrix, 64, kCategoryState);
  Transfer(ctx, base, kDispatchClock.at(record), 4, kCategoryState);
  Transfer(ctx, base, kLocalBuilt.at(record), 1, kCategoryState);
  Transfer(ctx, base, kLocalByte1901.at(record), 1, kCategoryState);
  Transfer(ctx, base, kEntryRefreshed.at(record), 1, kCategoryState);
  Transfer(ctx, base, kLocalViewport.at(record), 4, kCategoryState);
  Transfer(ctx, base, kCameraPosition.at(record), 16, kCategoryState);
  if (InCategory(base, kCategoryState)) ppc::Call(ctx, base, sub_822D84E0, record + kLocalShape);
  ppc::Call(ctx, base, sub_820D5A38, kStateStream, kViewMachineName, record,
            kLocalViewMachine.at(record), kCategoryState, kViewStateMachines,
            kViewStateMachinesSize, kListEnd);
  Transfer(ctx, base, record + kLocalTriangles, kLocalTrianglesSize, kCountedOnly);
}

// The group and incident record: its leading part, its own fields, the six incident records and
// a block that is only counted.
PPC_FUNC_IMPL(__imp__sub_8227F948) {
  const uint32_t record = ctx.r3.u32;
  ppc::Call(ctx, base, sub_82257D38, record);
  for (const Span& f : kGroupFields) Transfer(ctx, base, record + f.offset, f.size, kCategoryState);
  ppc::Call(ctx, base, sub_8227D980, kStateStream, kIncidentsName, record,
            record + kIncidentRecords, kCategoryState);
  Transfer(ctx, base, record + kGroupCountedBlock, kGroupCountedSize, kCountedOnly);
}
