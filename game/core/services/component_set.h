// Keyed component sets: sub-objects of an owning object found by 64-bit keys through a
// `ComponentKeyTable` (16-byte entries: key, offset from the set, a word; ended by key 0).
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace services {

struct ComponentSet;
struct Component;  // its handler table's entry 0 receives events

constexpr uint32_t kComponentKeyEntrySize = 16;
constexpr uint32_t kComponentKeyOffset = 8;  // in a key entry

constexpr rex::Field<ComponentSet, uint32_t> kSetActive{4};  // component, 0 = none
constexpr rex::Field<ComponentSet, uint32_t> kSetOwner{8};   // passed with every event
constexpr rex::Field<ComponentSet, uint32_t> kSetKeyTable{12};
constexpr rex::Field<ComponentSet, uint32_t> kSetWord{16};
constexpr rex::Field<ComponentSet, float> kSetConstant{20};

constexpr rex::Field<Component, uint64_t> kComponentKey{8};
constexpr rex::Field<Component, float> kComponentConstant{16};

// Event codes.
constexpr uint32_t kComponentSetUp = 0;
constexpr uint32_t kComponentBroadcast = 1;
constexpr uint32_t kComponentEvent2 = 2;
constexpr uint32_t kComponentEvent5 = 5;

}  // namespace services
