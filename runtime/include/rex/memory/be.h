// Big-endian values in guest memory and typed loads and stores by guest address.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rex {

template <typename T>
constexpr T byte_swap(T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else {
    using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                                 std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
    static_assert(sizeof(U) == sizeof(T));
    U bits = std::bit_cast<U>(value);
    if constexpr (sizeof(T) == 2) {
      bits = __builtin_bswap16(bits);
    } else if constexpr (sizeof(T) == 4) {
      bits = __builtin_bswap32(bits);
    } else {
      bits = __builtin_bswap64(bits);
    }
    return std::bit_cast<T>(bits);
  }
}

// A value stored big-endian; converts on every load and store.
template <typename T>
struct be {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  T stored;  // guest byte order

  be() = default;
  be(T value) : stored(byte_swap(value)) {}  // NOLINT: implicit by design
  operator T() const { return byte_swap(stored); }
  T get() const { return byte_swap(stored); }
  be& operator=(T value) {
    stored = byte_swap(value);
    return *this;
  }
};
static_assert(sizeof(be<uint32_t>) == 4 && alignof(be<uint32_t>) == 4);

// Host address of a guest address: the memory base plus the address, plus one page for
// addresses at or above 0xE0000000 (the reservation has that extra page at its end).
inline uint8_t* GuestToHost(uint8_t* base, uint32_t address) {
  return base + address + (address >= 0xE0000000u ? 0x1000u : 0u);
}

template <typename T>
inline T Load(const uint8_t* base, uint32_t address) {
  T value;
  std::memcpy(&value, GuestToHost(const_cast<uint8_t*>(base), address), sizeof(T));
  return byte_swap(value);
}

template <typename T>
inline void Store(uint8_t* base, uint32_t address, T value) {
  value = byte_swap(value);
  std::memcpy(GuestToHost(base, address), &value, sizeof(T));
}

inline uint8_t LoadU8(const uint8_t* base, uint32_t a) { return Load<uint8_t>(base, a); }
inline uint16_t LoadU16(const uint8_t* base, uint32_t a) { return Load<uint16_t>(base, a); }
inline uint32_t LoadU32(const uint8_t* base, uint32_t a) { return Load<uint32_t>(base, a); }
inline uint64_t LoadU64(const uint8_t* base, uint32_t a) { return Load<uint64_t>(base, a); }
inline float LoadF32(const uint8_t* base, uint32_t a) { return Load<float>(base, a); }
inline double LoadF64(const uint8_t* base, uint32_t a) { return Load<double>(base, a); }
inline void StoreU8(uint8_t* base, uint32_t a, uint8_t v) { Store<uint8_t>(base, a, v); }
inline void StoreU16(uint8_t* base, uint32_t a, uint16_t v) { Store<uint16_t>(base, a, v); }
inline void StoreU32(uint8_t* base, uint32_t a, uint32_t v) { Store<uint32_t>(base, a, v); }
inline void StoreU64(uint8_t* base, uint32_t a, uint64_t v) { Store<uint64_t>(base, a, v); }
inline void StoreF32(uint8_t* base, uint32_t a, float v) { Store<float>(base, a, v); }
inline void StoreF64(uint8_t* base, uint32_t a, double v) { Store<double>(base, a, v); }

// A guest record of be<> fields at a guest address.
template <typename T>
inline T* GuestPtr(uint8_t* base, uint32_t address) {
  return reinterpret_cast<T*>(GuestToHost(base, address));
}

}  // namespace rex

using rex::be;
