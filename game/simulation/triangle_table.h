// A list of world triangles gathered for one object's collision (`TriangleTable`): the count, the
// address of the triangle array and the address of the surface codes that go with them. Every
// object's word +512 names its table; the shared default table lies at 0x82AAB030.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace simulation {

struct TriangleTable;
using TriangleTableRef = rex::GuestRef<TriangleTable>;

// The count is -1 in a camera body's own table until its first dispatch; it never counts
// triangles then.
constexpr rex::Field<TriangleTable, int32_t> kTriangleCount{0};
constexpr rex::Field<TriangleTable, uint32_t> kTriangleArray{4};
constexpr rex::Field<TriangleTable, uint32_t> kSurfaceCodes{8};

constexpr TriangleTableRef kDefaultTriangleTable{0x82AAB030};
constexpr uint32_t kDefaultTriangleArray = 0x82AAB040;  // 6144 bytes
constexpr uint32_t kDefaultSurfaceCodes = 0x82AAC840;

}  // namespace simulation
