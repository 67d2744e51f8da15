// A guest fixture for the storage tasks: every routine a task calls is a test double that
// records its calls and answers with a chosen r3 (0 unless set). The message helpers behave as
// the menus expect (flags and answer word), and the storage manager has a class table.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/main_game_object.h"
#include "game/core/storage_system.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace core_test {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t S = storage::kStorageSystem.address();
constexpr uint32_t MGR = S + storage::kManager;
constexpr uint32_t kManagerOpenContent = 0x82500054;  // fake code address of virtual slot 21

// Fake text addresses of the `StorageTextTable` slots: slot s at kTextBase + 0x100 * s.
constexpr uint32_t kTextBase = 0x83000000;
constexpr uint32_t Text(uint32_t slot) { return kTextBase + 0x100 * slot; }

class StorageTest : public GuestTest {
 protected:
  StorageTest() {
    for (uint32_t s = 0; s < 78; ++s) PlaceU32(S + storage::kTextTableSlots + 4 * s, Text(s));
    const uint32_t table = Alloc(0x100);
    PlaceU32(MGR, table);
    PlaceU32(table + 4 * 21, kManagerOpenContent);
    for (uint32_t i = 0; i < 3; ++i) PlaceU32(S + storage::kDisplayNameAddrs + 4 * i, Alloc(64));
    const uint32_t name_record = Alloc(16);
    PlaceU32(name_record, S + storage::kContentDisplayName);
    PlaceU32(S + storage::kContentNameAddr.offset, name_record);
    PlaceU32(S + 1432, 0xFFFFFFFF);

    // Message helpers.
    On(0x82105D30, [this](PPCContext&, uint8_t*) {  // clear
      PlaceU8(S + 52, 0);
      PlaceU8(S + 1413, 1);
      PlaceU32(S + 1400, 0);
      PlaceU32(S + 1432, 0xFFFFFFFF);
    });
    On(0x82105918, [this](PPCContext& c, uint8_t*) {  // text
      PlaceU8(S + 1413, 1);
      c.r3.u64 = 1;
    });
    On(0x82105B30, [this](PPCContext& c, uint8_t*) {  // labels
      uint32_t n = 0;
      for (int r = 4; r <= 7; ++r) n += c.gpr(r).u32 != 0 ? 1 : 0;
      PlaceU32(S + 1400, n);
      PlaceU8(S + 1414, c.r4.u32 != 0 ? 1 : 0);
      PlaceU32(S + 1432, 0xFFFFFFFF);
    });
    Returns(0x82362F20, 1);  // the manager is idle
  }

  // Installs (or replaces) the double at an address with an action.
  void On(uint32_t address, GuestDouble::Action action) {
    doubles_.erase(address);  // the old double gives its address back first
    doubles_[address] = std::make_unique<GuestDouble>(address, std::move(action));
  }
  // A double that answers with a fixed r3 (written even where it equals the argument).
  void Returns(uint32_t address, uint64_t value) {
    On(address, [value](PPCContext& c, uint8_t*) { morvane::test::SetResult(c, value); });
  }
  // The calls an address received (an empty list when it has no double).
  const std::vector<GuestCall>& Calls(uint32_t address) {
    auto it = doubles_.find(address);
    if (it == doubles_.end()) On(address, nullptr), it = doubles_.find(address);
    return it->second->calls();
  }
  // Gives every listed routine a double answering 0, unless it has one.
  void Quiet(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) {
      if (!doubles_.count(a)) Returns(a, 0);
    }
  }

  // UTF-16 to UTF-8 as the conversion routine does it: r3 = source, r4 = destination, r5 =
  // its size in bytes; a character that would leave no room for the terminator ends the text,
  // which is always terminated. Answers the source position after the last unit taken.
  void ConvertTexts() {
    On(0x82361BD8, [](PPCContext& c, uint8_t* b) {
      uint32_t src = c.r3.u32, dst = c.r4.u32, room = c.r5.u32;
      for (uint16_t u = rex::LoadU16(b, src); u != 0; u = rex::LoadU16(b, src)) {
        if (room <= 1) break;
        src += 2;
        const uint32_t n = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (n >= room) break;
        uint32_t v = u;
        for (uint32_t k = n - 1; k > 0; --k, v >>= 6) rex::StoreU8(b, dst + k, 0x80 | (v & 0x3F));
        rex::StoreU8(b, dst, static_cast<uint8_t>(v | (n == 1 ? 0 : n == 2 ? 0xC0 : 0xE0)));
        dst += n;
        room -= n;
      }
      rex::StoreU8(b, dst, 0);
      morvane::test::SetResult(c, src);
    });
  }
  // A UTF-16 text with its terminator, from ASCII.
  void PlaceText16(uint32_t a, const std::string& text) {
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
  }
  // The 8-bit text at a guest address.
  std::string Text8(uint32_t a) const { return reinterpret_cast<const char*>(base() + a); }

  // The player answers with button b (the menus have taken the message).
  void Answer(int32_t b) {
    PlaceU8(S + 1413, 0);
    PlaceU8(S + 1414, 0);
    PlaceU32(S + 1432, static_cast<uint32_t>(b));
  }
  void ManagerResult(uint32_t result, uint32_t outcome = 0, uint32_t word24 = 0) {
    PlaceU32(MGR + 16, result);
    PlaceU32(MGR + 20, outcome);
    PlaceU32(MGR + 24, word24);
  }

  uint32_t Run(PPCFunc* task, uint32_t state_offset) {
    ctx.r3.u64 = S;
    task(ctx, base());
    return U32(S + state_offset);
  }

 private:
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
};

}  // namespace core_test
