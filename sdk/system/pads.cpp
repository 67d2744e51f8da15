// The system library's pad calls over the runtime's input system.
#include "rex/input/input_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "sdk/crt/guest_text.h"
#include "skarvel_pch.h"

namespace {

constexpr uint64_t kMemoryEnd = 0x100000000ull;
constexpr sdk::crt::Routine kGetStateRoutine{"XInputGetState", 0x825AFE90};

bool Valid(uint32_t address, uint32_t size) {
  return address != 0 && address + uint64_t(size) <= kMemoryEnd;
}

}  // namespace

// XInputGetState: r3 = user index, r4 = the 16-byte input state record (u32 packet number, u16
// buttons, u8 left and right trigger, s16 left x and y, right x and y). Result 0 with the record
// filled, or 1167 (nothing written) when no pad answers on that index.
PPC_FUNC_IMPL(__imp__sub_825AFE90) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t user_index = args.u32();
  const uint32_t record = args.u32();
  rex::input::InputSystem* input = rex::input::InputSystem::active();
  uint32_t result = rex::input::kErrorDeviceNotConnected;
  if (!Valid(record, sizeof(rex::input::InputState))) {
    result = rex::input::kErrorBadArguments;
  } else if (input) {
    rex::input::InputState state{};
    result = input->GetState(user_index, &state);
    if (result == rex::input::kErrorSuccess) {
      sdk::crt::WriteBytes(base, record, &state, sizeof state, kGetStateRoutine);
    }
  }
  ctx.r3.u64 = result;
}

// XInputSetState: r3 = user index, r4 = the vibration record (u16 left motor speed, u16 right
// motor speed). Result 0, or 1167 when no pad answers on that index.
PPC_FUNC_IMPL(__imp__sub_825AFEA0) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t user_index = args.u32();
  const uint32_t record = args.u32();
  rex::input::InputSystem* input = rex::input::InputSystem::active();
  uint32_t result = rex::input::kErrorDeviceNotConnected;
  if (!Valid(record, 4)) {
    result = rex::input::kErrorBadArguments;
  } else if (input) {
    const uint16_t left = uint16_t(rex::LoadU8(base, record) << 8 | rex::LoadU8(base, record + 1));
    const uint16_t right =
        uint16_t(rex::LoadU8(base, record + 2) << 8 | rex::LoadU8(base, record + 3));
    result = input->SetState(user_index, left, right);
  }
  ctx.r3.u64 = result;
}
