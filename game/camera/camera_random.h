// The game-wide random pair (0x82879668, 0x8287966C; the main loop steps it too) as the camera
// modes draw from it.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/core/platform/containers.h"
#include "rex/memory/be.h"

namespace camera {

constexpr uint32_t kRandomFractionScale = 0x820443D8;

inline containers::RandomWordPair& GameRandom(uint8_t* base) {
  return *rex::GuestRef<containers::RandomWordPair>(main_game::kMainGameObject +
                                                    main_game::kMixWord0.offset)
              .get(base);
}
// One step of the pair.
inline uint32_t GameRandomStep(uint8_t* base) { return containers::StepRandom(GameRandom(base)); }
// One step as a fraction: the word as a float times the image's scale.
inline float GameRandomFraction(uint8_t* base) {
  return static_cast<float>(GameRandomStep(base)) * rex::LoadF32(base, kRandomFractionScale);
}

}  // namespace camera
