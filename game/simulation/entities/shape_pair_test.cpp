// Shape test of an entity pair: both shapes loaded into a test block, then the whole-shape test,
// the one-sided part test or the test of every part against every part, as the two shapes ask.
#include "game/simulation/sim_entity.h"
#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Test block: two 304-byte shape records, then the result of the last test.
constexpr uint32_t kSecondShape = 304;
constexpr uint32_t kContactKind = 612;
// Shape record.
constexpr uint32_t kShapeTable = 0;
constexpr uint32_t kShapePartIndex = 288;

// Part tables of the first shape for parts 1..3; the second shape's lie 832 bytes after each.
constexpr uint32_t kPartTables[] = {0x82AA54E0, 0x82AA6260, 0x82AA7280};
constexpr uint32_t kSecondShapeTableOffset = 832;
constexpr uint32_t kPartCount = 3;

// Contact accumulator: four float triples, the part contact count and a flag.
constexpr uint32_t kAccumulatorSize = 80;
constexpr uint32_t kAccumulatorCount = 64;
constexpr uint32_t kAccumulatorFlag = 68;
constexpr uint32_t kAccumulatorStart = 0x82000B30;  // image constant every triple starts at

bool MultiPart(const uint8_t* base, EntityRef entity) {
  return LoadU8(base, kDamageStateRef.Load(base, entity) + kMultiPartShape) != 0;
}

}  // namespace

// r3 = test block, r4 = first entity, r5 = second entity, r6 = passed on. r3 = the chosen test's
// answer.
PPC_FUNC_IMPL(__imp__sub_8228D9B0) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t first = ctx.r4.u32, second = ctx.r5.u32, passed = ctx.r6.u32;
  const bool m1 = MultiPart(base, EntityRef(first));
  const bool m2 = MultiPart(base, EntityRef(second));
  ppc::Call(ctx, base, sub_82256258, block, first, second, passed);
  uint32_t result;
  if (!m1 && !m2) {
    result = ppc::Call(ctx, base, sub_8227EDB0, block).u32();
  } else if (!m1) {
    result = ppc::Call(ctx, base, sub_8228A848, block, 0u).u32();
  } else if (!m2) {
    result = ppc::Call(ctx, base, sub_8228A848, block, 1u).u32();
  } else {
    result = ppc::Call(ctx, base, sub_8228A990, block).u32();
  }
  ctx.r3.u64 = result;
}

// r3 = test block with both shapes loaded. Every part of the first shape against every part of
// the second; the part contacts found are reduced to one. r3 = 1 when any pair touched.
PPC_FUNC_IMPL(__imp__sub_8228A990) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t shape1 = block, shape2 = block + kSecondShape;
  ppc::GuestStackFrame frame(ctx, base, kAccumulatorSize);
  const uint32_t acc = frame.local();
  const uint32_t table1 = LoadU32(base, shape1 + kShapeTable);
  const uint32_t table2 = LoadU32(base, shape2 + kShapeTable);
  const float start = LoadF32(base, kAccumulatorStart);
  for (uint32_t k = 0; k < 4; ++k) StoreVec3(base, acc + 16 * k, Vec3f{start, start, start});
  StoreU32(base, acc + kAccumulatorCount, 0);
  StoreU8(base, acc + kAccumulatorFlag, 0);

  ppc::Call(ctx, base, sub_82236BC8, 0u, table1);
  ppc::Call(ctx, base, sub_82236BC8, 1u, table2);
  for (uint32_t i = 1; i <= kPartCount; ++i) {
    StoreU32(base, shape1 + kShapeTable, kPartTables[i - 1]);
    StoreU32(base, shape1 + kShapePartIndex, i);
    ppc::Call(ctx, base, sub_82235D50, shape1);
    for (uint32_t j = 1; j <= kPartCount; ++j) {
      StoreU32(base, shape2 + kShapeTable, kPartTables[j - 1] + kSecondShapeTableOffset);
      StoreU32(base, shape2 + kShapePartIndex, j);
      ppc::Call(ctx, base, sub_82235D50, shape2);
      ppc::Call(ctx, base, sub_8228A578, block, acc);
    }
  }
  StoreU32(base, shape1 + kShapeTable, table1);
  StoreU32(base, shape2 + kShapeTable, table2);

  if (LoadU32(base, acc + kAccumulatorCount) != 0) {
    ppc::Call(ctx, base, sub_8224E490, block, acc);
    ctx.r3.u64 = 1;
  } else {
    StoreU32(base, block + kContactKind, 0);
    ctx.r3.u64 = 0;
  }
}
