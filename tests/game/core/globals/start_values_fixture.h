// Runs initialisers of the game's globals over placed constants and compares the globals with a
// model evaluated from a table of expected start values. The model computes every float step in
// double precision and rounds it to float once, a different road to the same correctly rounded
// single-precision result, so a wrong operand, operator, order or address shows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace globals_test {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestDouble;

enum class Op {
  kProduct,     // float at a × float at b
  kSum,         // float at a + float at b
  kDifference,  // float at a − float at b
  kQuotient,    // float at a ÷ float at b
  kCopy,        // word at a, bit for bit
  kRound,       // float at a through a single-precision rounding: a signalling NaN turns quiet
  kCopy64,      // double word at a, bit for bit
  kWord,        // the constant word a
  kByte,        // the constant byte a
  kExit,        // registers the exit function a; writes no global
};

// One start value: `global` holds it after `init` ran. Rows of one initialiser follow each other.
struct Row {
  PPCFunc* init;
  uint32_t global;
  Op op;
  uint32_t a, b;
};

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

class StartValueTest : public morvane::test::GuestTest {
 protected:
  StartValueTest()
      : atexit_(std::make_unique<GuestDouble>(0x8259E020, [this](PPCContext& c, uint8_t*) {
          registered_.push_back(c.r3.u32);
          morvane::test::SetResult(c, 0);
        })) {}

  // Places a distinct inexact float at every operand that no earlier row sets, a signalling NaN
  // with its own payload at operands that only copy rows read, and the word `kUnset` at every
  // global; then runs each initialiser once, in table order, and checks every row, the exit
  // functions registered and that no row's global was written by another initialiser.
  void RunAndCheck(const std::vector<Row>& rows) {
    std::set<uint32_t> set_by_rows, read_by_arithmetic, read_by_copy;
    for (const Row& r : rows) {
      if (IsFloatOp(r.op)) {
        for (uint32_t operand : {r.a, r.b}) {
          if (!set_by_rows.count(operand)) read_by_arithmetic.insert(operand);
        }
      } else if ((r.op == Op::kCopy || r.op == Op::kRound) && !set_by_rows.count(r.a)) {
        read_by_copy.insert(r.a);
      }
      if (r.op != Op::kExit) set_by_rows.insert(r.global);
    }
    uint32_t k = 0;
    for (uint32_t a : read_by_arithmetic) Place(a, Bits(Inexact(k++)));
    for (uint32_t a : read_by_copy) {
      if (!read_by_arithmetic.count(a)) Place(a, 0x7F800001u + 0x100u * k++);  // signalling NaN
    }
    for (const Row& r : rows) {
      if (r.op == Op::kCopy64) {
        PlaceU32(r.a, 0x3FF1C71Cu + k);
        PlaceU32(r.a + 4, 0x71C71C72u - k++);
      }
    }
    for (const Row& r : rows) {
      if (r.op == Op::kByte) PlaceU8(r.global, 0xA5);
      if (r.op == Op::kCopy64) PlaceU64(r.global, 0xA5A5A5A5A5A5A5A5ull);
      if (r.op != Op::kByte && r.op != Op::kCopy64 && r.op != Op::kExit) PlaceU32(r.global, kUnset);
    }

    for (size_t i = 0; i < rows.size();) {
      PPCFunc* init = rows[i].init;
      registered_.clear();
      FillVolatileRegisters(ctx);
      init(ctx, base());
      const size_t first = i;
      std::vector<uint32_t> exits;
      for (; i < rows.size() && rows[i].init == init; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(::testing::Message() << std::hex << "global 0x" << r.global);
        if (r.op == Op::kExit) {
          exits.push_back(r.a);
          continue;
        }
        Expect(r);
      }
      EXPECT_EQ(registered_, exits) << "exit functions of the initialiser of row " << first;
    }
    // A later initialiser overwrote no earlier row's global.
    for (const Row& r : rows) {
      if (r.op == Op::kExit || r.op == Op::kCopy64 || r.op == Op::kByte) continue;
      EXPECT_EQ(U32(r.global), model_.at(r.global)) << std::hex << "global 0x" << r.global;
    }
  }

  // The model's value of the word at an address: what a row stored there, else what is placed.
  uint32_t Word(uint32_t a) const {
    auto it = model_.find(a);
    return it != model_.end() ? it->second : U32(a);
  }
  float Value(uint32_t a) const { return FromBits(Word(a)); }
  void Place(uint32_t a, uint32_t bits) { PlaceU32(a, bits); }
  void PlaceU64(uint32_t a, uint64_t v) {
    PlaceU32(a, static_cast<uint32_t>(v >> 32));
    PlaceU32(a + 4, static_cast<uint32_t>(v));
  }

  // Distinct inexact floats of both signs and several magnitudes.
  static float Inexact(uint32_t k) {
    const double v = (1.0 + 0.1234567 * (k + 1)) * std::ldexp(1.0, static_cast<int>(k % 7) - 3);
    return static_cast<float>(k % 3 == 2 ? -v : v);
  }

  static constexpr uint32_t kUnset = 0xDEADBEEF;
  std::vector<uint32_t> registered_;

 private:
  static bool IsFloatOp(Op op) {
    return op == Op::kProduct || op == Op::kSum || op == Op::kDifference || op == Op::kQuotient;
  }

  void Expect(const Row& r) {
    switch (r.op) {
      case Op::kCopy64:
        EXPECT_EQ(U32(r.global), U32(r.a));
        EXPECT_EQ(U32(r.global + 4), U32(r.a + 4));
        return;
      case Op::kByte:
        EXPECT_EQ(U8(r.global), static_cast<uint8_t>(r.a));
        return;
      default:
        break;
    }
    uint32_t expected = 0;
    const double a = Value(r.a), b = Value(r.b);
    switch (r.op) {
      case Op::kProduct:
        expected = Bits(static_cast<float>(a * b));
        break;
      case Op::kSum:
        expected = Bits(static_cast<float>(a + b));
        break;
      case Op::kDifference:
        expected = Bits(static_cast<float>(a - b));
        break;
      case Op::kQuotient:
        expected = Bits(static_cast<float>(a / b));
        break;
      case Op::kCopy:
        expected = Word(r.a);
        break;
      case Op::kRound:
        expected = Word(r.a);
        if (std::isnan(FromBits(expected))) expected |= 0x00400000u;
        break;
      case Op::kWord:
        expected = r.a;
        break;
      default:
        break;
    }
    model_[r.global] = expected;
    EXPECT_EQ(U32(r.global), expected)
        << "value " << FromBits(U32(r.global)) << ", expected " << FromBits(expected);
  }

  std::unique_ptr<GuestDouble> atexit_;
  std::map<uint32_t, uint32_t> model_;
};

}  // namespace globals_test
