// The controls of a player object as the simulation takes them up each frame (`ControlFrame`,
// 36 bytes at +6536 of a kind-1 `SimObject`): the control bits, five analog values and the
// packed view orientation. Its first byte is also named kBindClearByte in sim_entity.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/simulation/sim_entity.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace simulation {

struct ControlFrame {
  uint8_t bits;  // ControlBits
  uint8_t pad_1[3];
  rex::be<uint32_t> word_4;            // cleared when a frame is rebuilt from compact bytes
  rex::be<float> trigger_effective;    // the trigger after scale and cap (or the race mode's)
  rex::be<float> trigger_b;            // the second trigger
  rex::be<float> steering;             // the used steering axis
  rex::be<float> steering_read;        // the steering axis as read
  rex::be<float> axis_b;               // the second axis
  rex::be<float> trigger;              // the trigger as read
  rex::be<uint32_t> view_orientation;  // PackedViewOrientation
};
static_assert(sizeof(ControlFrame) == 36);
static_assert(offsetof(ControlFrame, trigger_effective) == 8);
static_assert(offsetof(ControlFrame, view_orientation) == 32);

// `ControlBits`.
constexpr uint8_t kControlAction = 0x01;
constexpr uint8_t kControlBoost = 0x02;
constexpr uint8_t kControlBit04 = 0x04;
constexpr uint8_t kControlBit08 = 0x08;
constexpr uint8_t kControlBit10 = 0x10;
constexpr uint8_t kControlBit20 = 0x20;

constexpr rex::SubRecord<sim_entity::SimObject, ControlFrame> kControlFrame{6536};
// A small index of the player object; negative for none.
constexpr sim_entity::EntityField<int32_t> kControlIndex{6732};
// The player's `PlayerRecord`.
constexpr sim_entity::EntityField<uint32_t> kPlayerRecordRef{14720};

// Fields of the full sampling: the trigger's scale, the per-frame value taken from the race
// mode, a byte cleared while control bit 0x04 is clear, the incident request, the forced control
// bit 0x02 and the steering gate (zero: the used steering reads neutral).
constexpr sim_entity::EntityField<float> kTriggerScale{6460};
constexpr sim_entity::EntityField<float> kModeFrameValue{6888};
constexpr sim_entity::EntityField<uint8_t> kBit04Latch{37280};
constexpr sim_entity::EntityField<uint8_t> kIncidentRequest{37282};
constexpr sim_entity::EntityField<uint8_t> kForceBoost{37284};
constexpr sim_entity::EntityField<uint8_t> kSteeringLive{37328};

}  // namespace simulation
