// Transfers of racer-side records through the state stream: one field, a list of fields of one
// record, and a pointer field stored as array index and offset against one to four arrays.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace race_world::transfers {

constexpr uint32_t kListEnd = 0xCDCDCDCD;
constexpr uint32_t kFlags = state_stream::kCategoryState;

using Array = std::pair<uint32_t, uint32_t>;  // base, size in bytes
constexpr Array kPlayerRecordArea{0x82CE0030, 0x9600};
constexpr Array kRacerRecordArea{0x82CE9630, 0x16530};

inline void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count,
                     uint32_t flags = kFlags) {
  rex::ppc::Call(ctx, base, sub_820BF2D8, state_stream::kStateStream, field, count, flags);
}

// Fields of one record: (offset, size) in order.
inline void Transfers(PPCContext& ctx, uint8_t* base, uint32_t record,
                      std::initializer_list<Array> fields) {
  for (const auto& [offset, size] : fields) Transfer(ctx, base, record + offset, size);
}

// Whether the stream carries the race state this pass.
inline bool RaceStateOn(uint8_t* base) {
  return (state_stream::kStateStream.get(base)->category_mask & kFlags) != 0;
}

// The pointer field serialiser over one to four arrays, the list ended by its marker.
inline void Pointer(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t owner, uint32_t field,
                    std::initializer_list<Array> arrays) {
  const Array* a = arrays.begin();
  const auto head = [&](auto... rest) {
    rex::ppc::Call(ctx, base, sub_820D5A38, state_stream::kStateStream, name, owner, field, kFlags,
                   rest...);
  };
  switch (arrays.size()) {
    case 1:
      head(a[0].first, a[0].second, kListEnd);
      break;
    case 2:
      head(a[0].first, a[0].second, a[1].first, a[1].second, kListEnd);
      break;
    case 3:
      head(a[0].first, a[0].second, a[1].first, a[1].second, a[2].first, a[2].second, kListEnd);
      break;
    default:
      head(a[0].first, a[0].second, a[1].first, a[1].second, a[2].first, a[2].second, a[3].first,
           a[3].second, kListEnd);
      break;
  }
}

// A pointer into the racer records: the two player records or the five 18288-byte records.
inline void RacerPointer(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t owner,
                         uint32_t field) {
  Pointer(ctx, base, name, owner, field, {kPlayerRecordArea, kRacerRecordArea});
}

}  // namespace race_world::transfers
