// The value model of the game's natives: how a native bound into a menu movie reads its arguments
// from the interpreter's value stack and converts them, and how it makes the values it answers
// (pooled scalar values, string values, script objects with named members). Every native of the
// front end uses these helpers rather than carrying the steps itself.
#pragma once

#include <cstdint>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/movie_object.h"
#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace front_end_values {

// `ScriptObject`: the 32-byte object of kind 27 (pim::kPlainObjectKind) with class table
// pim::kPlainObjectClass that game code makes for scripts and fills with members: a
// pim::MovieObject (member table at +8, flags word at +28). (Also called ObjectValue,
// MovieScriptObject and MovieTableObject.)
struct ScriptObject;
constexpr uint32_t kScriptObjectKind = pim::kPlainObjectKind;
constexpr uint32_t kScriptObjectCapacity = 8;  // the member capacity of the factory
// Bit 23 of a ScriptObject's flags word (+28); bit 22 is the runtime's.
constexpr uint32_t kScriptFlagBit = 1u << 23;

// Class tables of the image met while game-made objects are built.
constexpr uint32_t kPlainBaseClass = 0x8202E0E8;  // after the base initialisation
constexpr uint32_t kKindCodeClass = 0x8202E124;   // after the kind-code initialisation
constexpr uint32_t kNativeFunctionClass = 0x8202E19C;

// `NativeFunctionRecord` (36 bytes): a pim::MovieObject whose +32 holds the native's code
// address; kind 9 with a member table of capacity 8.
struct NativeFunctionRecord;
constexpr uint32_t kNativeFunctionRecordSize = 36;
constexpr uint32_t kNativeFunctionKind = 9;
constexpr uint32_t kNativeFunctionCapacity = 8;
constexpr uint32_t kNativeCode = 32;

// `MovieRecordHolder` (4 bytes): the address of a LoadedMovieRecord, or 0. `StringEntry`
// (8 bytes): a MovieString address and a word of the runtime's. Counted arrays of either keep
// their element count in the word before element 0.
struct MovieRecordHolder;
struct StringEntry;
constexpr uint32_t kMovieRecordHolderSize = 4;
constexpr uint32_t kStringEntrySize = 8;

// Kinds that the base initialisation never queues for deferred release.
inline bool NeverQueued(uint32_t kind) { return kind == 28 || kind == 43 || kind == 44; }

// The flags argument of the deleting destructors: bit 0 returns the memory, bit 1 says the
// pointer is element 0 of a counted array.
constexpr uint32_t kReleaseMemory = 1;
constexpr uint32_t kCountedArray = 2;

// Base initialisation of a game-made runtime object: the root class table, a header of `kind`
// with count 0 (bits 31 and 28 kept), queued unless the kind is never queued, then
// `class_table` (none when 0) and bit 7 cleared.
void InitialiseBase(uint8_t* base, uint32_t object, uint32_t kind, uint32_t class_table);

// Argument k (1 for the first) of the running native, or 0 when the entry is 0 or no object.
uint32_t Argument(const uint8_t* base, uint32_t k);

// The conversions of an argument (0 for none).
int32_t IntegerArgument(PPCContext& ctx, uint8_t* base, uint32_t k);
int16_t ShortArgument(PPCContext& ctx, uint8_t* base, uint32_t k);  // low 16 bits, signed
float FloatArgument(PPCContext& ctx, uint8_t* base, uint32_t k);
bool TruthArgument(PPCContext& ctx, uint8_t* base, uint32_t k);  // false for none
// The argument's text as a NUL-terminated byte string in a guest buffer of `size` bytes; a text
// that does not fit is cut at size - 1 bytes.
void TextArgument(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t buffer, uint32_t size);

// The argument's text as a MovieString held in a string slot on the guest stack for as long as
// this lives; its reference is dropped at the end.
class ArgumentString {
 public:
  ArgumentString(PPCContext& ctx, uint8_t* base, uint32_t k);
  uint32_t slot() const { return string_.slot(); }
  uint32_t text() const { return string_.text(); }  // the characters, NUL-terminated

 private:
  pim::builtins::TempString string_;
};

// New values for a native's answer, from their pools or the general heap; 0 when the heap has
// no block.
uint32_t NewBoolean(PPCContext& ctx, uint8_t* base, uint8_t value);
uint32_t NewFloat(PPCContext& ctx, uint8_t* base, float value);
uint32_t NewInteger(PPCContext& ctx, uint8_t* base, int32_t value);
// A StringValue of a NUL-terminated byte string at a guest address.
uint32_t NewStringValue(PPCContext& ctx, uint8_t* base, uint32_t text);
// A ScriptObject with room for `capacity` members, or 0 when the object heap has no block.
uint32_t NewScriptObject(PPCContext& ctx, uint8_t* base, uint32_t capacity);

// Sets the member named by a NUL-terminated byte string at a guest address (or by the entry
// `index` of a table of name addresses) to a value (0 stores undefined).
void SetMember(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name, uint32_t value);
inline void SetMemberByTable(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t names,
                             uint32_t index, uint32_t value) {
  SetMember(ctx, base, object, rex::LoadU32(base, names + 4 * index), value);
}

}  // namespace front_end_values
