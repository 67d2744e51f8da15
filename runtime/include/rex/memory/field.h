// Typed guest records. A record type is a tag (an empty struct, or a struct of be<> fields
// where the whole layout is known); a `GuestRef<Record>` is the guest address of one such
// record, and every field is declared once with the record it belongs to:
//
//   struct SimEntity;                                   // owner header
//   constexpr rex::Field<SimEntity, float> kMass{496};
//   constexpr rex::Field<SimEntity, rex::GuestRef<Matrix>> kMatrix{516};  // holds an address
//   ...
//   constexpr rex::GuestRef<Settings> kSettings{0x82820000};  // a global record
//   const auto entity = rex::GuestRef<SimEntity>(ctx.r3.u32);  // once, from the argument
//   float m = kMass.Load(base, entity);
//
// A field read through another record's reference does not compile, and a word that holds a
// record's address loads as a reference to that record.
#pragma once

#include <cstdint>
#include <type_traits>

#include "rex/memory/be.h"

namespace rex {

// The guest address of a record of type `Record` (0 for none).
template <typename Record>
class GuestRef {
 public:
  using record_type = Record;

  constexpr GuestRef() = default;
  constexpr explicit GuestRef(uint32_t address) : address_(address) {}

  constexpr uint32_t address() const { return address_; }
  constexpr explicit operator bool() const { return address_ != 0; }
  constexpr bool operator==(const GuestRef&) const = default;

  // The guest address `offset` bytes into the record (for callees that take a field's address).
  constexpr uint32_t operator+(uint32_t offset) const { return address_ + offset; }

  // The record as a host struct of be<> fields, where its whole layout is declared.
  Record* get(uint8_t* base) const {
    static_assert(std::is_class_v<Record> && sizeof(Record) > 1,
                  "get() needs a record declared as a struct of be<> fields");
    return reinterpret_cast<Record*>(GuestToHost(base, address_));
  }

 private:
  uint32_t address_ = 0;
};

namespace detail {
template <typename T>
struct IsGuestRef : std::false_type {};
template <typename R>
struct IsGuestRef<GuestRef<R>> : std::true_type {};
}  // namespace detail

template <typename T>
inline constexpr bool kIsGuestRef = detail::IsGuestRef<T>::value;

// A field of type T at a fixed offset of `Record`. T is an arithmetic type, or `GuestRef<R>` for
// a word that holds the address of an R.
template <typename Record, typename T>
struct Field {
  uint32_t offset;

  constexpr uint32_t at(GuestRef<Record> record) const { return record.address() + offset; }

  T Load(const uint8_t* base, GuestRef<Record> record) const {
    if constexpr (kIsGuestRef<T>) {
      return T(rex::Load<uint32_t>(base, at(record)));
    } else {
      return rex::Load<T>(base, at(record));
    }
  }
  void Store(uint8_t* base, GuestRef<Record> record, T value) const {
    if constexpr (kIsGuestRef<T>) {
      rex::Store<uint32_t>(base, at(record), value.address());
    } else {
      rex::Store<T>(base, at(record), value);
    }
  }
};

// A record of type `Inner` embedded at a fixed offset of `Outer`.
template <typename Outer, typename Inner>
struct SubRecord {
  uint32_t offset;

  constexpr GuestRef<Inner> In(GuestRef<Outer> outer) const {
    return GuestRef<Inner>(outer.address() + offset);
  }
};

// The three floats of a guest vector at an address; the fourth word is neither read nor written.
struct Vec3f {
  float x, y, z;
};
inline Vec3f LoadVec3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}
inline void StoreVec3(uint8_t* base, uint32_t a, const Vec3f& v) {
  StoreF32(base, a, v.x);
  StoreF32(base, a + 4, v.y);
  StoreF32(base, a + 8, v.z);
}

// A 3-float vector field (x, y, z) of `Record`; the fourth word of a vector is left alone.
template <typename Record>
struct Vec3Field {
  uint32_t offset;

  constexpr uint32_t at(GuestRef<Record> record) const { return record.address() + offset; }
  float x(const uint8_t* base, GuestRef<Record> record) const { return LoadF32(base, at(record)); }
  float y(const uint8_t* base, GuestRef<Record> record) const {
    return LoadF32(base, at(record) + 4);
  }
  float z(const uint8_t* base, GuestRef<Record> record) const {
    return LoadF32(base, at(record) + 8);
  }
  void Store(uint8_t* base, GuestRef<Record> record, float x, float y, float z) const {
    StoreF32(base, at(record), x);
    StoreF32(base, at(record) + 4, y);
    StoreF32(base, at(record) + 8, z);
  }
};

}  // namespace rex
