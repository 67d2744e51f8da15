// Typed fields of guest records known by offset: a record's owner declares each field once
// (`constexpr rex::Field<float> kMass{496};`) and code reads and writes it by record address.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace rex {

template <typename T>
struct Field {
  uint32_t offset;

  uint32_t at(uint32_t record) const { return record + offset; }
  T Load(const uint8_t* base, uint32_t record) const { return rex::Load<T>(base, record + offset); }
  void Store(uint8_t* base, uint32_t record, T value) const {
    rex::Store<T>(base, record + offset, value);
  }
};

// A 3-float vector field (x, y, z); the fourth word of a vector is left alone.
struct Vec3Field {
  uint32_t offset;

  uint32_t at(uint32_t record) const { return record + offset; }
  float x(const uint8_t* base, uint32_t record) const { return LoadF32(base, record + offset); }
  float y(const uint8_t* base, uint32_t record) const { return LoadF32(base, record + offset + 4); }
  float z(const uint8_t* base, uint32_t record) const { return LoadF32(base, record + offset + 8); }
};

}  // namespace rex
