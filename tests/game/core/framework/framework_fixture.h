// A guest fixture for the framework's translated routines: doubles installed by address that
// record their calls and answer a chosen r3, the text conversions of the system services as
// doubles, and helpers for 8-bit and UTF-16 texts in guest memory.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace framework_test {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class FrameworkTest : public GuestTest {
 protected:
  // Installs (or replaces) the double at an address.
  void On(uint32_t address, GuestDouble::Action action) {
    doubles_.erase(address);
    doubles_[address] = std::make_unique<GuestDouble>(address, std::move(action));
  }
  void Returns(uint32_t address, uint64_t value) {
    On(address, [value](PPCContext& c, uint8_t*) { SetResult(c, value); });
  }
  void Quiet(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) {
      if (!doubles_.count(a)) Returns(a, 0);
    }
  }
  const std::vector<GuestCall>& Calls(uint32_t address) {
    auto it = doubles_.find(address);
    if (it == doubles_.end()) On(address, nullptr), it = doubles_.find(address);
    return it->second->calls();
  }

  // The system services' UTF-16 to 8-bit conversion (r3 text, r4 buffer, r5 size in bytes): cut
  // at the size, always terminated. Texts of the tests are ASCII.
  void ConvertTexts() {
    On(0x82361BD8, [](PPCContext& c, uint8_t* b) {
      uint32_t src = c.r3.u32, dst = c.r4.u32, room = c.r5.u32;
      while (room > 1 && rex::LoadU16(b, src) != 0) {
        rex::StoreU8(b, dst++, static_cast<uint8_t>(rex::LoadU16(b, src)));
        src += 2;
        --room;
      }
      if (room > 0) rex::StoreU8(b, dst, 0);
      SetResult(c, src);
    });
  }
  // The 8-bit to UTF-16 conversion (r3 text, r4 buffer, r5 size in units): always terminated.
  void WidenTexts() {
    On(0x82361D08, [](PPCContext& c, uint8_t* b) {
      uint32_t src = c.r3.u32, dst = c.r4.u32, room = c.r5.u32;
      while (room > 1 && rex::LoadU8(b, src) != 0) {
        rex::StoreU16(b, dst, rex::LoadU8(b, src++));
        dst += 2;
        --room;
      }
      if (room > 0) rex::StoreU16(b, dst, 0);
    });
  }

  void PlaceText(uint32_t a, const std::string& text) {
    PlaceBytes(a, text.c_str(), text.size() + 1);
  }
  void PlaceText16(uint32_t a, const std::string& text) {
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
  }
  // A UTF-16 text placed in a fresh block; answers its address.
  uint32_t Text16(const std::string& text) {
    const uint32_t a = Alloc(2 * static_cast<uint32_t>(text.size()) + 2);
    PlaceText16(a, text);
    return a;
  }
  uint32_t Text8(const std::string& text) {
    const uint32_t a = Alloc(static_cast<uint32_t>(text.size()) + 1);
    PlaceText(a, text);
    return a;
  }
  std::string Read8(uint32_t a) const { return reinterpret_cast<const char*>(base() + a); }
  std::string Read16(uint32_t a) const {
    std::string s;
    for (uint16_t u = U16(a); u != 0; a += 2, u = U16(a)) s.push_back(static_cast<char>(u));
    return s;
  }

  // Runs a translated routine with integer arguments from r3.
  template <typename... Args>
  uint64_t Run(PPCFunc* f, Args... args) {
    return rex::ppc::Call(ctx, base(), f, args...).u64();
  }

 private:
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
};

}  // namespace framework_test
