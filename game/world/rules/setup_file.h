// The set-up file record (`SetupFileRecord`, one static record at 0x8281E280): the loaded file's
// 192-byte header with its offsets turned into pointers, the copies the renderer reads, and the
// loader's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace setup_file {

struct SetupFileRecord {
  uint8_t rows[48];              // +0: three 16-byte rows
  uint8_t header_48[80];         // +48
  rex::be<float> position[3];    // +128: negated when loaded
  rex::be<uint32_t> word_140;    // +140
  rex::be<float> scale;          // +144: multiplied by the integer scale when loaded
  rex::be<uint32_t> word_148;    // +148
  rex::be<uint32_t> offsets[8];  // +152: file offsets, then pointers (0 stays 0)
  uint8_t header_184[8];
  rex::be<uint32_t> kept[4];  // +192: copies of offsets 4 to 7
  uint8_t rows_a[48];         // +208
  uint8_t position_a[16];     // +256
  uint8_t gap_272[16];
  uint8_t rows_b[48];      // +288
  uint8_t position_b[16];  // +336
  uint8_t gap_352[20];
  rex::be<float> value_372;  // +372
  rex::be<float> value_376;  // +376
  uint8_t resources_built;   // +380: the optional resource step ran
  uint8_t pad_381[3];
  rex::be<uint32_t> state;    // +384
  rex::be<uint32_t> request;  // +388: the pending read, 0 when none
  rex::be<uint32_t> buffer;   // +392: the file buffer, 0 when none
  uint8_t read_finished;      // +396: set by the file reader
  uint8_t pad_397[3];
};
static_assert(offsetof(SetupFileRecord, position) == 128);
static_assert(offsetof(SetupFileRecord, offsets) == 152);
static_assert(offsetof(SetupFileRecord, kept) == 192);
static_assert(offsetof(SetupFileRecord, rows_a) == 208);
static_assert(offsetof(SetupFileRecord, rows_b) == 288);
static_assert(offsetof(SetupFileRecord, position_b) == 336);
static_assert(offsetof(SetupFileRecord, value_372) == 372);
static_assert(offsetof(SetupFileRecord, state) == 384);
static_assert(offsetof(SetupFileRecord, read_finished) == 396);

constexpr uint32_t kHeaderSize = 192;
constexpr rex::GuestRef<SetupFileRecord> kSetupFile{0x8281E280};

}  // namespace setup_file
