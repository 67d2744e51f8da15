// `KeyboardRequest` (`MainGameObject` +474072, guest 0x828BA1B8): the one outstanding on-screen
// keyboard call, its result text and the routine that receives it. The main loop reaches the
// routine and argument words also as `main_game::kKeyboardCallback` and `kKeyboardContext`.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace keyboard {

struct KeyboardRequest;
using RequestRef = rex::GuestRef<KeyboardRequest>;

constexpr RequestRef kKeyboardRequest{0x828BA1B8};

constexpr uint32_t kResultText = 0;  // UTF-16, 512 bytes
constexpr uint32_t kResultTextSize = 512;
constexpr uint32_t kOverlapped = 512;  // the keyboard call's overlapped record, seven words
constexpr uint32_t kOverlappedWords = 7;
constexpr rex::Field<KeyboardRequest, uint32_t> kStatus{512};   // 997 while the call runs
constexpr rex::Field<KeyboardRequest, uint32_t> kRoutine{540};  // completion routine, 0 = none
constexpr rex::Field<KeyboardRequest, uint32_t> kArgument{544};

constexpr uint32_t kFailedText = 0x82013F00;  // handed to the routine when the call failed
constexpr uint32_t kFlags = 0x30000064;

}  // namespace keyboard
