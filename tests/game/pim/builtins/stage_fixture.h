// Tests of the movie stage, its action queue and timers: a stage built from a small runtime
// settings record, and doubles of the interpreter's entry points and the display list as their
// owners describe them.
#pragma once

#include <functional>
#include <vector>

#include "script_fixture.h"

namespace pim_test {

struct InterpreterRun {
  uint32_t code, clip, context;
  int32_t budget;
};
struct FunctionCall {
  uint32_t self, function;
  std::vector<uint32_t> arguments;  // argument 0 first
};

class StageTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    PlaceF32(pim::kFloatZero, 0.0f);
    settings = Alloc(64, 4);
    const uint32_t words[] = {512, 16, 8, 16, 6, 256, 12, 10};
    for (uint32_t i = 0; i < 8; ++i) PlaceU32(settings + 4 * i, words[i]);
    stage = JunkBlock(pim::kMovieStageSize);
    Call(ctx, base(), sub_82461750, stage, settings);
    PlaceU32(pim::kMovieStage, stage);
    queue = U32(stage + pim::kStageActionQueue);
  }

  uint32_t Timer(uint32_t i) const { return U32(stage + pim::kStageTimers) + 32 * i; }
  uint32_t Depth() const { return U32(pim::kValueStackDepth); }
  void Push(uint32_t value) {
    PlaceU32(value_stack + 4 * Depth(), value);
    PlaceU32(pim::kValueStackDepth, Depth() + 1);
    Call(ctx, base(), sub_8242E2C8, value);
  }

  uint32_t settings = 0, stage = 0, queue = 0;
  std::vector<InterpreterRun> runs;
  std::vector<FunctionCall> function_calls;
  std::function<void(const InterpreterRun&)> on_run;
  std::function<void(const FunctionCall&)> on_call;
  uint32_t result_value = 0;  // pushed by a function call when not 0

  GuestDouble open_frame{
      0x82437618, [](PPCContext& c, uint8_t* b) { SetResult(c, Call(c, b, sub_8245E290).u32()); }};
  GuestDouble close_frame{0x824376F0, [](PPCContext& c, uint8_t* b) {
                            EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                            Call(c, b, sub_8245E2C0, c.r4.u32);
                          }};
  GuestDouble interpreter{0x82439768, [this](PPCContext& c, uint8_t*) {
                            EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                            runs.push_back({c.r4.u32, c.r5.u32, c.r7.u32, c.r6.s32});
                            if (on_run) on_run(runs.back());
                          }};
  // Calls a function value: the arguments (the first on top) are taken off the stack and
  // released, and the result is pushed in their place.
  GuestDouble call_function{0x8243F6D8, [this](PPCContext& c, uint8_t* b) {
                              EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                              FunctionCall call{c.r4.u32, c.r5.u32, {}};
                              const uint32_t count = c.r6.u32;
                              for (uint32_t k = 0; k < count; ++k) {
                                call.arguments.push_back(U32(value_stack + 4 * (Depth() - 1 - k)));
                              }
                              function_calls.push_back(call);
                              if (on_call) on_call(call);
                              for (uint32_t k = 0; k < count; ++k) {
                                const uint32_t v = U32(value_stack + 4 * (Depth() - 1));
                                PlaceU32(pim::kValueStackDepth, Depth() - 1);
                                Call(c, b, sub_8242E2F8, v);
                              }
                              if (result_value != 0) Push(result_value);
                            }};
  GuestDouble pop_values{0x824291D8, [this](PPCContext& c, uint8_t* b) {
                           EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                           const uint32_t n = c.r4.u32;
                           if (Depth() < n) return;
                           for (uint32_t k = 0; k < n; ++k) {
                             const uint32_t v = U32(value_stack + 4 * (Depth() - 1));
                             PlaceU32(pim::kValueStackDepth, Depth() - 1);
                             Call(c, b, sub_8242E2F8, v);
                           }
                         }};
  GuestDouble replaced_clip{0x8244EC90, [this](PPCContext& c, uint8_t*) {
                              const uint32_t h = U32(c.r3.u32 + 4);
                              SetResult(c, (h & 0x7F) == 19 && (h & pim::kConstructedBit) ? 1 : 0);
                            }};
  // Releases a timer slot's argument values, last first.
  GuestDouble release_arguments{0x8244EDA0, [](PPCContext& c, uint8_t* b) {
                                  const uint32_t slot = c.r3.u32;
                                  for (uint32_t n = rex::LoadU32(b, slot + 20); n > 0; --n) {
                                    Call(c, b, sub_8242E2F8,
                                         rex::LoadU32(b, rex::LoadU32(b, slot + 28) + 4 * (n - 1)));
                                    rex::StoreU32(b, slot + 20, n - 1);
                                  }
                                }};
  GuestDouble list_setup{0x82478C70};
  GuestDouble list_clear{0x82477458};
  GuestDouble list_destroy{0x824784C8};
  GuestDouble list_trace{0x82476360};
  GuestDouble timers_destroy{0x82461FE0};
  GuestDouble clip_tick{0x8247C6C0};
};

}  // namespace pim_test
