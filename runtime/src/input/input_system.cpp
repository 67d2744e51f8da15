#include "rex/input/input_system.h"

namespace rex::input {

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool keyboard_and_mouse) {
  return std::make_unique<InputSystem>(keyboard_and_mouse);
}

}  // namespace rex::input
