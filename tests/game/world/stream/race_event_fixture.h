// A guest fixture for race-event routines: six racers with their event records, the player
// list, and a race-event handler whose method k is the guest function Method(k).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace morvane::test {

class RaceEventFixture : public GuestTest {
 public:
  static constexpr uint32_t Method(uint32_t slot) { return 0x82400000 + 0x10 * slot; }

 protected:
  static constexpr uint32_t kEvents = 13696;
  static constexpr float kNever = -1e9f;
  static constexpr uint32_t kPlayerList = 0x82CDFFF4;

  RaceEventFixture() {
    const uint32_t holder = Alloc(8), table = Alloc(4 * 128);
    handler = Alloc(16);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    for (uint32_t k = 0; k < 128; ++k) PlaceU32(table + 4 * k, Method(k));
    PlaceF32(0x8200D098, kNever);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82AB6FA4, 77.0f);
    for (uint32_t i = 0; i < 6; ++i) {
      players.push_back(Alloc(19200));
      PlaceU32(players[i] + kEvents, players[i]);
      PlaceU8(players[i] + 15480, static_cast<uint8_t>(i));
      PlaceF32(players[i] + 13500, 10.0f + i);
      PlaceU32(players[i] + 19168, 200 + i);
      PlaceU32(kPlayerList + 4 * i, players[i]);
    }
    PlaceU32(0x82CDFFE8, 4);
    record = players[0] + kEvents;
  }

  GuestDouble player_list{0x8232DA90, [](PPCContext& c, uint8_t* b) {
                            SetResult(c, rex::LoadU32(b, kPlayerList + 4 * c.r4.u32));
                          }};
  std::vector<uint32_t> players;
  uint32_t record = 0, handler = 0;
};

}  // namespace morvane::test
