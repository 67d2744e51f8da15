// The action interpreter's context (one record at a fixed address that every handler receives),
// the ValueVector shape of its stacks, and the frame record each run of the interpreter loop keeps
// for its handlers.
#pragma once

#include <cstdint>

#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"

namespace pim {

// ValueVector: a growable array of value addresses; 12 bytes. The count's low 30 bits index the
// array, the capacity's low 30 bits count entries. (Not the WordArray, whose first two words are
// the other way round.)
constexpr uint32_t kValueVectorCount = 0;
constexpr uint32_t kValueVectorCapacity = 4;
constexpr uint32_t kValueVectorEntries = 8;
constexpr uint32_t kValueVectorSize = 12;
constexpr uint32_t kValueVectorIndexMask = 0x3FFFFFFF;

// InterpreterContext at kInterpreterContext: four ValueVectors, the running function, the
// constant pool, the pending thrown value and the floor of the innermost run.
// (Also called the action context.)
constexpr uint32_t kValueStack = kInterpreterContext + 0;  // the ActionValueStack
constexpr uint32_t kValueStackDepth = kValueStack + kValueVectorCount;
constexpr uint32_t kValueStackCapacity = kValueStack + kValueVectorCapacity;
constexpr uint32_t kValueStackEntries = kValueStack + kValueVectorEntries;
constexpr uint32_t kOwnerStack = kInterpreterContext + 12;
constexpr uint32_t kThirdStack = kInterpreterContext + 24;
constexpr uint32_t kTargetStack = kInterpreterContext + 36;
constexpr uint32_t kTargetStackDepth = kTargetStack + kValueVectorCount;
constexpr uint32_t kTargetStackEntries = kTargetStack + kValueVectorEntries;
constexpr uint32_t kRunningFunction = kInterpreterContext + 48;
constexpr uint32_t kConstantPoolCount = kInterpreterContext + 52;
constexpr uint32_t kConstantPoolEntries = kInterpreterContext + 56;
constexpr uint32_t kCurrentEventWord = kInterpreterContext + 60;
constexpr uint32_t kPendingValueSlot = kInterpreterContext + 84;
constexpr uint32_t kValueStackFloor = kInterpreterContext + 88;
constexpr uint32_t kTearDownByte = kInterpreterContext + 92;

// The interpreter frame record: 28 bytes in the loop's own stack frame, handed to every handler
// by the address of its first word.
constexpr uint32_t kInterpreterFrameSize = 28;
constexpr uint32_t kFrameInstruction = 0;  // next byte of action code
constexpr uint32_t kFrameScopeA = 4;       // the run's target object
constexpr uint32_t kFrameScopeB = 8;       // target override (one reference held), 0 for none
constexpr uint32_t kFrameEndAddress = 12;  // where scope B is dropped, 0 for none
constexpr uint32_t kFrameStartValue = 16;  // built-in name 160 on scope A at the start
constexpr uint32_t kFrameExitFlag = 20;    // u8
constexpr uint32_t kFrameDisplayState = 24;

// ActionHandlerTable: 256 handler addresses by opcode (game data).
constexpr uint32_t kActionHandlerTable = 0x826A2108;
// PropertyNameIndexTable (game data).
constexpr uint32_t kPropertyNameIndexTable = 0x826A20B0;
// The built-in name slot looked up on scope A when a run starts.
constexpr uint32_t kRunStartNameSlot = kBuiltinNameSlots + 4 * 160;

}  // namespace pim
