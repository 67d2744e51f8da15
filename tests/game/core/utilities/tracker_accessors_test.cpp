// Accessors of the achievement tracker and of the progress state.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

using Routine = void (*)(PPCContext&, uint8_t*);

TEST_F(ProgressTest, TrackerCountersTotalsAndBestValues) {
  const struct {
    Routine routine;
    uint32_t offset;
  } counters[] = {{sub_820FB398, 5104}, {sub_820FB3A8, 5108}, {sub_820FB3E8, 5128},
                  {sub_820FB3F8, 5132}, {sub_820FB408, 5136}, {sub_820FB438, 5148}};
  for (const auto& c : counters) {
    PlaceU32(T + c.offset, 0xFFFFFFFF);
    PlaceU32(T + c.offset + 4, 5);
    ctx.r3.u64 = T;
    c.routine(ctx, base());
    EXPECT_EQ(U32(T + c.offset), 0u) << c.offset;
    EXPECT_EQ(U32(T + c.offset + 4), 5u) << c.offset;
  }
  // Float totals: single-precision sums.
  PlaceF32(T + 5176, 16777216.0f);
  PlaceF32(T + 5184, 0.1f);
  ctx.r3.u64 = T;
  ctx.f1.f64 = 1.0;
  sub_820FB478(ctx, base());
  EXPECT_EQ(F32(T + 5176), 16777216.0f) << "rounded in single precision";
  ctx.r3.u64 = T;
  ctx.f1.f64 = 0.2;
  sub_820FB498(ctx, base());
  EXPECT_EQ(F32(T + 5184), 0.1f + static_cast<float>(0.2));
  // Running total and largest value (unsigned).
  PlaceU32(T + 5188, 10);
  ctx.r3.u64 = T;
  ctx.r4.u64 = 0xFFFFFFFF;
  sub_820FB4A8(ctx, base());
  EXPECT_EQ(U32(T + 5188), 9u);
  const struct {
    uint32_t stored, argument, after;
  } largest[] = {{5, 6, 6}, {6, 5, 6}, {5, 0x80000000, 0x80000000}, {0xFFFFFFFF, 7, 0xFFFFFFFF}};
  for (const auto& c : largest) {
    PlaceU32(T + 5192, c.stored);
    ctx.r3.u64 = T;
    ctx.r4.u64 = c.argument;
    sub_820FB4B8(ctx, base());
    EXPECT_EQ(U32(T + 5192), c.after);
  }
  // The sum of the first nine words of the counter area.
  for (uint32_t i = 0; i < 10; ++i) PlaceU32(T + 5088 + 4 * i, 1u << i);
  ctx.r3.u64 = T;
  sub_820FB248(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 511u);
  PlaceU8(T + 3136 + 51, 0x9C);
  ctx.r3.u64 = T;
  ctx.r4.u64 = 51;
  sub_820FB4D0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x9Cu);
  // Best values: only a greater value (unsigned) is stored, flagged and noticed.
  const struct {
    uint32_t stored, value;
    bool replaced;
  } best[] = {{7, 7, false}, {7, 8, true}, {7, 0xFFFFFFF0, true}, {0xFFFFFFF0, 9, false}};
  for (const auto& c : best) {
    PlaceU32(T + 3188 + 4 * 3, c.stored);
    PlaceU8(T + 3396 + 3, 0);
    PlaceU8(N + 403, 0);
    ctx.r3.u64 = T;
    ctx.r4.u64 = 3;
    ctx.r5.u64 = c.value;
    sub_820FB2C8(ctx, base());
    EXPECT_EQ(U32(T + 3188 + 12), c.replaced ? c.value : c.stored);
    EXPECT_EQ(U8(T + 3396 + 3), c.replaced ? 1 : 0);
    EXPECT_EQ(U8(N + 403), c.replaced ? 1 : 0);
  }
}

TEST_F(ProgressTest, StartUpClearOfTheTracker) {
  for (uint32_t o = 0; o < 2940; ++o) PlaceU8(T + o, 0x66);
  ctx.r3.u64 = 0x82823328;
  sub_820FED40(ctx, base());
  for (uint32_t o = 0; o < 2940; ++o) {
    const bool cleared = o < 4 || o == 4 || (o >= 296 && o < 300) || (o >= 2900 && o < 2928);
    EXPECT_EQ(U8(T + o), cleared ? 0 : 0x66) << o;
  }
}

TEST_F(ProgressTest, StateHeadItemsAndUnlocks) {
  for (uint32_t o = 0; o < 400; ++o) PlaceU8(S + o, 0x2E);
  ctx.r3.u64 = S;
  sub_820FBD58(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  ctx.r3.u64 = S + 272;
  sub_820FE230(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(S32(S + 0), 0);
  EXPECT_EQ(S32(S + 4), 1);
  EXPECT_EQ(S32(S + 8), 0);
  EXPECT_EQ(S32(S + 12), 1);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(S32(S + 16 + 4 * i), -1);
  for (uint32_t r = 0; r < 8; ++r) EXPECT_EQ(U8(S + 272 + r), 1);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(U8(S + 280 + i), 0);
  EXPECT_EQ(U8(S + 344), 0);
  EXPECT_EQ(U8(S + 345), 0x2E);

  const auto call = [&](Routine f, uint32_t a, uint64_t b = 0, uint64_t c = 0) {
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    ctx.r5.u64 = c;
    f(ctx, base());
    return ctx.r3.u64;
  };
  const uint32_t items = S + 272;
  PlaceU8(S + 280 + 3 + 8 * 2, 0x2);
  PlaceU8(S + 280 + 3 + 8 * 6, 0x6);
  PlaceU8(S + 280 + 3 + 8 * 7, 0x5);
  PlaceU8(S + 272 + 5, 0);
  EXPECT_EQ(call(sub_820FE568, items, 3, 2), 1u);
  EXPECT_EQ(call(sub_820FE568, items, 3, 7), 0u);
  EXPECT_EQ(call(sub_820FE718, items, 3), 2u);
  EXPECT_EQ(call(sub_820FBCE0, items, 5), 0u);
  EXPECT_EQ(call(sub_820FBCE0, items, 4), 1u);
  PlaceU8(S + 344, 1);
  EXPECT_EQ(call(sub_820FE568, items, 3, 7), 1u) << "every item when all rows are open";
  EXPECT_EQ(call(sub_820FE718, items, 3), 2u) << "the count ignores the switch";
  EXPECT_EQ(call(sub_820FBCE0, items, 5), 1u);
  call(sub_820FF128, S, 3, 7);
  EXPECT_EQ(U8(S + 280 + 3 + 56), 0x5);
  call(sub_820FF128, S, 4, 1);
  EXPECT_EQ(U8(S + 280 + 4 + 8), 0x4);

  const uint32_t unlocks = S + 345;
  for (uint32_t i = 0; i < 49; ++i) PlaceU8(unlocks + i, 0);
  ctx.r6.u64 = 7;
  ctx.r7.u64 = 0x100;  // "both" is the low byte
  call(sub_820FBFE8, unlocks, 2, 1);
  EXPECT_EQ(U8(unlocks + 10), 7);
  EXPECT_EQ(U8(unlocks + 34), 0);
  ctx.r6.u64 = 9;
  ctx.r7.u64 = 1;
  call(sub_820FBFE8, unlocks, 3, 2);
  EXPECT_EQ(U8(unlocks + 19), 9);
  EXPECT_EQ(U8(unlocks + 43), 9);
  EXPECT_EQ(call(sub_820FBFC0, unlocks, 2, 1), 7u);
  EXPECT_EQ(call(sub_820FBFC0, unlocks, 0, 0), 0u);
  PlaceU8(unlocks + 48, 1);
  EXPECT_EQ(call(sub_820FBFC0, unlocks, 0, 0), 1u);
}

TEST_F(ProgressTest, StateSwitchesFlagsAndGrades) {
  for (uint32_t o : {1024u, 1025u, 1026u, 1241u}) PlaceU8(S + o, 0);
  ctx.r3.u64 = 0;
  sub_820FAD48(ctx, base());
  for (uint32_t o : {1024u, 1025u, 1026u, 1241u}) EXPECT_EQ(U8(S + o), 1) << o;
  EXPECT_EQ(U8(S + 1027), 0);
  sub_820FAD68(ctx, base());
  for (uint32_t o : {1024u, 1025u, 1026u, 1241u}) EXPECT_EQ(U8(S + o), 0) << o;
  ctx.r3.u64 = S;
  sub_820FB198(ctx, base());
  EXPECT_EQ(U8(S + 1243), 1);
  PlaceU8(S + 1027 + 4, 0x1);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 4;
  sub_820FCB58(ctx, base());
  EXPECT_EQ(U8(S + 1027 + 4), 0x3);

  // Award announcement: first match only, never past a 0 entry or index 149.
  SetAwardNames({0x10, 0x20, 0x20, 0, 0x30});
  rex::StoreU64(base(), save_ + 2992 + 8 * 149, 0x40);
  for (uint32_t k = 0; k < 150; ++k) PlaceU8(S + 1039 + k, 0);
  for (uint64_t name : {0x20ull, 0x30ull, 0x40ull, 0x99ull}) {
    ctx.r3.u64 = S;
    ctx.r4.u64 = name;
    sub_820FCB08(ctx, base());
  }
  for (uint32_t k = 0; k < 150; ++k) EXPECT_EQ(U8(S + 1039 + k), k == 1 ? 0x2 : 0) << k;
  for (uint32_t k = 5; k < 149; ++k) rex::StoreU64(base(), save_ + 2992 + 8 * k, 0x50);
  rex::StoreU64(base(), save_ + 2992 + 8 * 3, 0x50);
  rex::StoreU64(base(), save_ + 2992 + 8 * 150, 0x60);
  for (uint64_t name : {0x40ull, 0x60ull}) {
    ctx.r3.u64 = S;
    ctx.r4.u64 = name;
    sub_820FCB08(ctx, base());
  }
  EXPECT_EQ(U8(S + 1039 + 149), 0x2);
  EXPECT_EQ(U8(S + 1039 + 150), 0) << "no entry past index 149";

  const int8_t grades[] = {1, 2, 3, 0, -1, 4, 3};
  for (uint32_t i = 0; i < 275; ++i) SetGrade(i, i < 7 ? grades[i] : 0);
  SetGrade(274, 2);
  PlaceU8(S + 448 + 275, 2);  // the first rating, not a grade
  ctx.r3.u64 = S;
  sub_820FAD98(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 5u);
}

}  // namespace
