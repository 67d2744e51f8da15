// Preparation of a racer record called step by step: states outside the machine, the item chosen
// from the race flow's or the viewport's list (indexes wrapped into the count), availability and
// the data block awaited, the set-up from the data block, the readiness wait and the ready step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kGameModeWord = 0x828BA538, kModeByte = 0x828BA56F;
constexpr uint32_t kFlowMode = 0x8287C698;
constexpr uint32_t kFlowNames = 0x825E5600 + 1048;
constexpr uint32_t kViewNames = 0x826B2318;
constexpr uint32_t kC0 = 0x82000B30, kC1 = 0x82000B34, kC2 = 0x8200D098, kC3 = 0x8200D8B4;
constexpr uint32_t kStartPlaces = 0x82CC8D50;
constexpr uint32_t kState = 15416, kItemId = 15408;
constexpr uint32_t kZMethod = 0x82401070, kXMethod = 0x824011B0, kReadyMethod = 0x82401270;

class RacerPreparationTest : public GuestTest {
 protected:
  RacerPreparationTest() {
    record = Alloc(19200);
    for (uint32_t i = 0; i < 19200; i += 4) PlaceU32(record + i, 0xE1E1E1E1);
    PlaceU8(record + 15480, 1);   // slot
    PlaceU32(record + 19168, 1);  // viewport
    PlaceU32(record + 15328, 0);
    PlaceU32(record + 15064, 0xFFFFFFFF);
    // The game mode Z with its method 7, its object X with method 108, no set-up record.
    mode = Alloc(32);
    const uint32_t z_table = Alloc(64), x = Alloc(16), x_table = Alloc(512);
    view_record = Alloc(128);
    PlaceU32(mode, z_table);
    PlaceU32(z_table + 28, kZMethod);
    PlaceU32(mode + 4, x);
    PlaceU32(mode + 8, 0);
    PlaceU32(x, x_table);
    PlaceU32(x_table + 4 * 108, kXMethod);
    PlaceU32(kGameModeWord, mode);
    PlaceU8(kModeByte, 0);
    // The record's own class table with its readiness method.
    const uint32_t own_table = Alloc(64);
    PlaceU32(record, own_table);
    PlaceU32(own_table + 28, kReadyMethod);
    PlaceF32(kC0, 0.25f);
    PlaceF32(kC1, 1.5f);
    PlaceF32(kC2, 2.75f);
    PlaceF32(kC3, -3.5f);
    PlaceU32(0x82CC9018, 0);
    rex::StoreU64(base(), 0x82CDFFD8, 0);
    PlaceU32(0x82CDFF78, 0);
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(0x828738F4 + 24 * i, 0);
  }
  uint32_t Step() { return Call(ctx, base(), sub_820F4620, record).u32(); }
  void SetState(uint32_t s) { PlaceU32(record + kState, s); }
  uint32_t State() { return U32(record + kState); }
  void PlaceList(uint32_t list, int32_t count, int32_t chosen) {
    for (uint32_t i = 0; i < 8; ++i) rex::StoreU64(base(), list + 8 * i, 0x1D00 + i);
    PlaceU32(list + 3436, uint32_t(count));
    PlaceU32(list + 3660, uint32_t(chosen));
  }
  // A data block: two parts of scale factors 2 and 3 under scale 1.25, one second part.
  uint32_t MakeData() {
    const uint32_t data = Alloc(0x2300);
    PlaceU8(data + 9, 2);
    PlaceU8(data + 8, 1);
    PlaceF32(data + 16, 1.25f);
    PlaceF32(data + 20, 2.0f);
    PlaceF32(data + 24, 3.0f);
    for (uint32_t i = 0; i < 128; ++i) PlaceU8(data + 0x19B0 + i, uint8_t(i + 1));
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(data + 0x1B30 + i, uint8_t(0x80 + i));
    PlaceU32(data + 0x2204, 0x2204);
    PlaceU32(data + 0x2208, 0x2208);
    return data;
  }

  uint32_t record = 0, mode = 0, view_record = 0;
  uint8_t ready = 1;
  uint32_t data_block = 0;
  GuestDouble view{kXMethod, [this](PPCContext& c, uint8_t*) { SetResult(c, view_record); }};
  GuestDouble mode_answer{kZMethod, [](PPCContext& c, uint8_t*) { SetResult(c, 0x7A7A); }};
  GuestDouble readiness{kReadyMethod, [this](PPCContext& c, uint8_t*) { SetResult(c, ready); }};
  uint8_t is_available = 1;
  GuestDouble available{0x8232DAA8,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, is_available); }};
  GuestDouble fetch{0x8232DC00, [this](PPCContext& c, uint8_t*) { SetResult(c, data_block); }};
  GuestDouble model_slot{0x820BD650, [](PPCContext& c, uint8_t*) { SetResult(c, 2); }};
  GuestDouble load_model{0x82350FE8};
  GuestDouble parts_setup{0x820C56F0};
  GuestDouble random{0x820A5820, [](PPCContext& c, uint8_t*) { SetResult(c, 0x301); }};
  GuestDouble variants{0x82142F10, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble place_cursor{0x820F3AE8};
  GuestDouble event_setup{0x820B8078};
  GuestDouble progress_setup{0x820F42B8};
  GuestDouble item_class{0x822D2930, [](PPCContext& c, uint8_t*) { SetResult(c, 2); }};
  GuestDouble keep_matrix{0x822439D0};
  GuestDouble keep_parts{0x822439F8};
};

TEST_F(RacerPreparationTest, StatesOutsideTheMachineChangeNothing) {
  for (uint32_t s : {0u, 7u, 27u, 29u, 57u}) {
    SCOPED_TRACE(s);
    SetState(s);
    const std::vector<uint8_t> before(base() + record, base() + record + 19200);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(std::memcmp(base() + record, before.data(), before.size()), 0);
  }
  EXPECT_EQ(available.count() + fetch.count() + view.count(), 0u);
}

TEST_F(RacerPreparationTest, ItemChosenFromTheRaceFlowListWrapsTheIndex) {
  PlaceU32(kGameModeWord, kFlowMode);
  struct Case {
    int32_t count, chosen;
    uint64_t id;
  } cases[] = {{5, 3, 0x1D03}, {5, 7, 0x1D02}, {5, -2, 0x1D03}, {5, -5, 0x1D00}, {1, 9, 0x1D00}};
  is_available = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    PlaceList(kFlowNames, c.count, c.chosen);
    SetState(56);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(State(), 2u) << "waits for the item";
    EXPECT_EQ(U8(record + 15457), 1);
    EXPECT_EQ(rex::LoadU64(base(), record + kItemId), c.id);
    const auto& call = available.calls().back();
    EXPECT_EQ(call.u32(3), 0x82AB6F80u);
    EXPECT_EQ(call.arg(4), c.id);
    EXPECT_EQ(int32_t(call.u32(5)), -1) << "no slot outside the image mode";
  }
  // A list without names keeps the item and still asks for it.
  PlaceList(kFlowNames, 0, 3);
  rex::StoreU64(base(), record + kItemId, 0xABCDull);
  SetState(2);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(available.calls().back().arg(4), 0xABCDull);
}

TEST_F(RacerPreparationTest, ItemListOfTheViewportAndTheSlotArgument) {
  PlaceList(kViewNames + 3672, 4, 6);
  struct Case {
    const char* what;
    uint8_t list_flag;
    uint32_t kind;
    uint8_t mode_byte, image_starts;
    uint64_t id;
    int32_t slot;
  } cases[] = {
      {"viewport list", 1, 0, 0, 0, 0x1D02, -1},
      {"no list flag: kept", 0, 0, 0, 0, 0x5555, -1},
      {"kind 1: kept", 1, 1, 0, 0, 0x5555, -1},
      {"image mode: the slot", 1, 0, 1, 0, 0x1D02, 1},
      {"image mode with starts", 1, 0, 1, 1, 0x1D02, -3},
  };
  is_available = 0;
  PlaceU8(0x82AFE48E + 1, 0xFD);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(view_record + 0x4A, c.list_flag);
    PlaceU32(record + 15328, c.kind);
    PlaceU8(kModeByte, c.mode_byte);
    PlaceU8(0x82D12F7C, c.image_starts);
    rex::StoreU64(base(), record + kItemId, 0x5555);
    SetState(1);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(U8(record + 15457), 0);
    EXPECT_EQ(rex::LoadU64(base(), record + kItemId), c.id);
    EXPECT_EQ(available.calls().back().arg(4), c.id);
    EXPECT_EQ(int32_t(available.calls().back().u32(5)), c.slot);
    EXPECT_EQ(view.calls().back().u32(3), U32(mode + 4)) << "X's method gets X";
  }
}

TEST_F(RacerPreparationTest, AvailabilityAndDataBlockAwaited) {
  // An entry of mode 6 with a kind-1 record needs no question.
  const uint32_t setup = Alloc(584 * 3);
  PlaceU32(mode + 8, setup);
  PlaceU32(setup + 8, 2);
  PlaceU32(setup + 584 * 2 + 316, 6);
  PlaceU32(setup + 584 * 2 + 272 + 4, 3);
  PlaceU32(record + 15328, 1);
  PlaceU8(record + 15457, 0);
  PlaceU8(view_record + 0x4A, 0);
  is_available = 0;
  SetState(2);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(available.count(), 0u);
  EXPECT_EQ(State(), 3u) << "no data block yet";
  EXPECT_EQ(F32(record + 216), 0.25f);
  EXPECT_EQ(F32(record + 248), 0.25f);
  EXPECT_EQ(U32(record + 144), 0u);
  ASSERT_EQ(fetch.count(), 1u);
  EXPECT_EQ(fetch.calls()[0].u32(3), 0x82AB6F80u);

  // The block arrives: set-up, then the record's readiness is awaited.
  data_block = MakeData();
  ready = 0;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(record + 144), data_block);
  EXPECT_EQ(State(), 6u);
  EXPECT_EQ(U32(record + 14800), kStartPlaces + 4 * 3) << "the set-up entry's start place";
  EXPECT_EQ(readiness.calls().back().u32(3), record);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(State(), 6u);
  ready = 1;
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), 28u);
  EXPECT_EQ(Step(), 1u) << "ready stays ready";
  EXPECT_EQ(keep_matrix.count(), 2u);
}

TEST_F(RacerPreparationTest, SetUpFromTheDataBlock) {
  data_block = MakeData();
  PlaceU32(record + 144, data_block);
  PlaceU8(record + 169, 7);
  rex::StoreU64(base(), record + kItemId, 0x961647D181EB4000ull);
  // The start place holds an object with its matrix; the offset scaled onto its position.
  const uint32_t place = Alloc(64);
  for (uint32_t i = 0; i < 16; ++i) PlaceF32(place + 4 * i, float(i));
  PlaceU32(kStartPlaces + 4, place);
  // Route cursor placement finds a handle on a chain whose node 2 starts with 0x0123.
  const uint32_t chain = Alloc(16), nodes = Alloc(40), slot_word = Alloc(4);
  PlaceU32(chain + 8, nodes);
  PlaceU16(nodes + 20, 0x0123);
  PlaceU32(slot_word, chain);
  PlaceU32(0x82CDFF78, 1);
  GuestDouble placed{0x820F3AE8, [slot_word](PPCContext& c, uint8_t* b) {
                       rex::StoreU32(b, c.r3.u32, slot_word);
                       rex::StoreU16(b, c.r3.u32 + 4, 2);
                     }};
  // World links and the track key.
  const uint32_t owner = Alloc(0x500);
  PlaceU32(0x82CC9018, 1);
  PlaceU32(0x82CC9024, owner);
  PlaceU32(owner + 0x488, 1);
  PlaceU32(owner + 0x490, 0x0A0A);
  PlaceU32(record + 15064, 0x30000002);
  rex::StoreU64(base(), 0x82CDFFD8, 1);
  for (uint32_t i = 0; i < 16; ++i) {
    PlaceU32(0x825E2410 + 4 * i, 0x11110000 + i);
  }
  PlaceU32(0x827A7D90, 0x44440000);

  SetState(4);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(State(), 28u) << "state 4 does not wait";
  EXPECT_EQ(load_model.calls()[0].u32(3), 0x828465E0u + 0x54F0);
  EXPECT_EQ(load_model.calls()[0].u32(4), 3u);
  EXPECT_EQ(load_model.calls()[0].u32(5), 0x2204u);
  EXPECT_EQ(load_model.calls()[0].u32(6), 0x2208u);
  EXPECT_EQ(parts_setup.calls()[0].u32(3), record + 13280);
  EXPECT_EQ(parts_setup.calls()[0].u32(4), record);
  EXPECT_EQ(random.calls()[0].u32(3), 0x8291F998u);
  EXPECT_EQ(random.calls()[0].u32(5), 2u);
  EXPECT_EQ(U8(record + 209), 1);
  EXPECT_EQ(U8(record + 169), 1) << "7 wrapped into 3 variants";
  EXPECT_EQ(U8(record + 256 + 5), 6);
  EXPECT_EQ(U8(record + 256 + 127), 128);
  EXPECT_EQ(U8(record + 1024 + 63), 0x80 + 63);
  EXPECT_EQ(U32(record + 1024 + 64), 0xE1E1E1E1u) << "only the second block's one part";
  EXPECT_EQ(F32(record + 2980), 2.5f);
  EXPECT_EQ(F32(record + 2984), 3.75f);
  EXPECT_EQ(U32(record + 2988), 0xE1E1E1E1u);
  EXPECT_EQ(F32(record + 3004), 0.25f);
  EXPECT_EQ(U32(record + 12880 + 28), 0u);
  EXPECT_EQ(U8(record + 15228), 1);
  EXPECT_EQ(U8(record + 15229), 0);
  EXPECT_EQ(U8(record + 170), 0xFF);
  EXPECT_EQ(F32(record + 15460), 2.75f);
  EXPECT_EQ(F32(record + 15476), -3.5f);
  EXPECT_EQ(F32(record + 2916), 1.5f);
  EXPECT_EQ(F32(record + 2924), 1.25f);
  EXPECT_EQ(U32(record + 15344), 0x11110000u);
  EXPECT_EQ(U32(record + 15344 + 48), 0x44440000u);
  // Cursor and route node.
  ASSERT_EQ(placed.count(), 1u);
  EXPECT_EQ(placed.calls()[0].u32(3), record + 15124);
  EXPECT_EQ(placed.calls()[0].u32(4), record + 15168);
  EXPECT_EQ(placed.calls()[0].u32(5), place + 48);
  EXPECT_EQ(placed.calls()[0].u32(6), 0u);
  EXPECT_EQ(placed.calls()[0].u32(7), 1u);
  EXPECT_EQ(U16(record + 15200), 0x0123);
  // The start place's matrix, its position moved by the offset (0.25, 1.5, 0.25) x 1.25.
  EXPECT_EQ(F32(record + 15264 + 4), 1.0f);
  EXPECT_EQ(F32(record + 16 + 4), 1.0f);
  EXPECT_EQ(F32(record + 64), 12.0f + 0.25f * 1.25f);
  EXPECT_EQ(F32(record + 68), 13.0f + 1.5f * 1.25f);
  EXPECT_EQ(F32(record + 72), 14.0f + 0.25f * 1.25f);
  EXPECT_EQ(event_setup.calls()[0].u32(3), record + 13696);
  EXPECT_EQ(event_setup.calls()[0].u32(4), 1u);
  EXPECT_EQ(U32(record + 13588), 0x82CC8D68u + 32);
  EXPECT_EQ(U32(record + 13592), 0x82CC8DA8u + 32);
  EXPECT_EQ(U32(record + 13548), 0x0A0Au);
  EXPECT_EQ(U32(record + 13552), 0x82CC8DE8u);
  EXPECT_EQ(U32(record + 13636), 0x7A7Au);
  EXPECT_EQ(mode_answer.calls()[0].u32(3), mode);
  EXPECT_EQ(progress_setup.calls()[0].u32(3), record + 13488);
  EXPECT_EQ(U32(record + 15484), 2u);
  EXPECT_EQ(item_class.calls()[0].arg(3), 0x961647D181EB4000ull);
  EXPECT_EQ(keep_matrix.count(), 0u);

  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(F32(record + 15472), 0.25f);
  EXPECT_EQ(keep_matrix.calls()[0].u32(3), record + 16);
  EXPECT_EQ(keep_parts.calls()[0].u32(3), record + 256);
}

TEST_F(RacerPreparationTest, RaceFlowStartRowAndClassByte) {
  data_block = MakeData();
  PlaceU32(record + 144, data_block);
  PlaceU32(kGameModeWord, kFlowMode);
  PlaceU32(kFlowMode + 4, U32(mode + 4));
  const uint32_t z_table = Alloc(64);
  PlaceU32(kFlowMode, z_table);
  PlaceU32(z_table + 28, kZMethod);
  PlaceU32(0x825E5600 + 620, 2);
  PlaceVec3(0x825E5600 + 576 + 32, 7.0f, 8.0f, 9.0f);
  PlaceU32(kStartPlaces + 4, Alloc(64));
  PlaceU32(0x82CDFF78, 1);
  struct Case {
    uint64_t id;
    uint8_t classed;
  } cases[] = {{0x940D99B80C22B9DEull, 1},
               {0x940D99B80C22B9DFull, 0},
               {0x778ACD5AA322C01Cull, 1},
               {0x778ACD5AA322C01Bull, 0}};
  for (const Case& c : cases) {
    rex::StoreU64(base(), record + kItemId, c.id);
    SetState(4);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(U8(record + 15483), c.classed);
  }
  EXPECT_EQ(place_cursor.count(), 0u) << "no cursor under the race flow";
  EXPECT_EQ(F32(record + 64), 7.0f);
  EXPECT_EQ(F32(record + 72), 9.0f);
  EXPECT_EQ(load_model.count(), 4u);
}

}  // namespace
