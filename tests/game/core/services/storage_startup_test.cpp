// Storage start-up states on the storage manager, the permission bits and step-function
// arguments of every storage request, and the manager's accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = 0x40770000;

class StorageManagerStartTest : public GuestTest {
 protected:
  StorageManagerStartTest() {
    manager_ = Alloc(36000);
    for (uint32_t i = 0; i < 36000; i += 4) PlaceU32(manager_ + i, 0xDBDBDBDB);
    table_ = Alloc(128);
    PlaceU32(manager_, table_);
    PlaceU32(table_ + 96, 0x82500060);
    PlaceU32(manager_ + 144, kContext);
  }
  std::vector<std::pair<uint32_t, uint32_t>> Permissions() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const GuestCall& c : permit_.calls()) {
      EXPECT_EQ(c.u32(3), kContext);
      out.emplace_back(c.u32(4), c.u32(5));
    }
    return out;
  }
  uint32_t manager_ = 0;
  uint32_t table_ = 0;
  GuestDouble permit_{0x82090550};
};

TEST_F(StorageManagerStartTest, StartUpRunsItsStatesToEight) {
  const uint32_t block = Alloc(20);
  const uint32_t request = Alloc(76);
  CallOrder order;
  GuestDouble prepare(0x820908E8, order.Recorder("prepare"));
  GuestDouble load(0x82362E60, order.Recorder("load"));
  std::vector<uint32_t> allocations = {block, request};
  GuestDouble allocate(0x8259F370, order.Recorder("new", [&](PPCContext& c, uint8_t*) {
    SetResult(c, allocations.front());
    allocations.erase(allocations.begin());
  }));
  GuestDouble construct(0x820906A0, order.Recorder("construct"));
  GuestDouble context(0x82090000, order.Recorder("context", [](PPCContext& c, uint8_t*) {
    SetResult(c, 0x40771234);
  }));
  GuestDouble started(0x82500060, order.Recorder("started"));
  PlaceU32(0x82D2AE44, 0);
  PlaceU8(0x82D2AE3C, 1);
  PlaceU32(manager_ + 32980, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8236BB20, manager_).u32(), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"prepare", "load", "new", "new", "construct",
                                                   "context", "started"}));
  EXPECT_EQ(U32(manager_ + 32980), 8u);
  EXPECT_EQ(prepare.calls()[0].u32(3), manager_ + 28);
  EXPECT_EQ(prepare.calls()[0].u32(4), 0x82046B8Cu);
  EXPECT_EQ(load.calls()[0].u32(3), manager_);
  EXPECT_EQ(load.calls()[0].u32(4), manager_ + 152);
  for (uint32_t o : {192u, 193u}) EXPECT_EQ(U8(manager_ + o), 0) << o;
  EXPECT_EQ(U8(0x82D2AE3C), 0);
  for (uint32_t o : {32984u, 188u, 184u}) EXPECT_EQ(U32(manager_ + o), 0u) << o;
  EXPECT_EQ(U32(manager_ + 204), 1u);
  const uint32_t host[5] = {0x82697B94, 0x826980D8, 0x826980B0, 0x82362E50, 0};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(U32(block + 4 * k), host[k]) << k;
  EXPECT_EQ(allocate.calls()[0].u32(3), 20u);
  EXPECT_EQ(allocate.calls()[1].u32(3), 76u);
  const uint32_t construct_args[5] = {request, manager_ + 28, 0xDEADBEEF, 1, 0};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(construct.calls()[0].u32(3 + r), construct_args[r]);
  EXPECT_EQ(U32(manager_ + 148), block);
  EXPECT_EQ(U32(manager_ + 140), request);
  const uint32_t context_args[3] = {block, manager_, request};
  for (int r = 0; r < 3; ++r) EXPECT_EQ(context.calls()[0].u32(3 + r), context_args[r]);
  EXPECT_EQ(U32(manager_ + 144), 0x40771234u);
  EXPECT_EQ(started.calls()[0].u32(3), manager_);

  // At 8 nothing happens; from 4 the flags stay and no table is loaded.
  order.names.clear();
  EXPECT_EQ(Call(ctx, base(), sub_8236BB20, manager_).u32(), 1u);
  EXPECT_TRUE(order.names.empty());
  PlaceU32(manager_ + 32980, 4);
  PlaceU8(manager_ + 193, 7);
  allocations = {0, 0};
  EXPECT_EQ(Call(ctx, base(), sub_8236BB20, manager_).u32(), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"new", "new", "context", "started"}));
  EXPECT_EQ(U32(manager_ + 148), 0u) << "a failed allocation leaves no block";
  EXPECT_EQ(U32(manager_ + 140), 0u);
  EXPECT_EQ(U8(manager_ + 193), 7);
  EXPECT_EQ(U32(manager_ + 32980), 8u);
  // A loaded table is not loaded again.
  PlaceU32(0x82D2AE44, 0x40000000);
  PlaceU32(manager_ + 32980, 3);
  allocations = {0, 0};
  Call(ctx, base(), sub_8236BB20, manager_);
  EXPECT_EQ(load.count(), 1u);
}

TEST_F(StorageManagerStartTest, RequestsSetPermissionsAndPassTheirArguments) {
  using Bits = std::vector<std::pair<uint32_t, uint32_t>>;
  PlaceU32(manager_ + 204, 3);
  PlaceU32(manager_ + 35668, 0x5566);
  PlaceU32(manager_ + 32988, 0);

  GuestDouble content(0x82090180);
  Call(ctx, base(), sub_823630A0, manager_);
  EXPECT_EQ(Permissions(), (Bits{{0, 0x1001}, {1, 0x6000}}));
  const uint32_t content_args[5] = {kContext, manager_ + 35552, 0, 0, 0};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(content.calls()[0].u32(3 + r), content_args[r]);
  EXPECT_EQ(U32(manager_ + 32988), 2u);
  EXPECT_EQ(Call(ctx, base(), sub_82362F20, manager_).u32(), 0u);
  PlaceU32(manager_ + 32988, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82362F20, manager_).u32(), 1u);

  struct Case {
    const char* what;
    uint32_t routine, step;
    std::vector<uint32_t> args;  // the routine's arguments after the manager
    Bits bits;
    std::vector<uint32_t> passed;  // the step's arguments after the context
  };
  const Case cases[] = {
      {"user slot", 0x82363178, 0x82090378, {}, {{1, 4}}, {3}},
      {"names on",
       0x823631C0,
       0x82090270,
       {0xA, 0xB, 0x100, 0x201},
       {{1, 0x400}, {0, 0x100}},
       {0xA, manager_ + 35700, 0xB, manager_ + 35568, 0}},
      {"names off",
       0x823631C0,
       0x82090270,
       {0xA, 0xB, 1, 0},
       {{0, 0x400}, {1, 0x100}},
       {0xA, manager_ + 35700, 0xB, manager_ + 35568, 0}},
      {"slot write",
       0x82363248,
       0x82090288,
       {0xA, 0xB, 0x04000002, 1},
       {{0, 0x1001}, {1, 0x6008}, {1, 0x8000}},
       {0xA, manager_ + 35700 + 128, 0xB, 0x5566, 0, 35668}},
      {"describe", 0x823632E8, 0x82090258, {0xA}, {{1, 0x100}}, {0xA, manager_ + 35568, 0}},
      {"list",
       0x82363348,
       0x82090490,
       {1, 0x1FF, 0},
       {{1, 4}, {1, 2}},
       {1, 1, manager_ + 35688, 0, 3, manager_ + 35676}},
      {"no list", 0x82363348, 0x82090490, {2, 5, 1}, {{1, 4}, {0, 2}}, {0, 0, 0, 0, 0xFFFFFFFF}},
      {"allow", 0x823633F8, 0x82090540, {0x101}, {{1, 6}}, {1}},
      {"forbid", 0x823633F8, 0x82090540, {0}, {{0, 0xFFFFFFFF}}, {0}},
      {"context word", 0x82363B30, 0x82090480, {0x40001000}, {}, {0x40001000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble step(c.step);
    GuestDouble fresh_permit(0x82090550);
    std::vector<uint64_t> args = {manager_};
    for (uint32_t a : c.args) args.push_back(a);
    rex::ppc::CallAddress(ctx, base(), c.routine, static_cast<uint32_t>(args[0]),
                          static_cast<uint32_t>(args.size() > 1 ? args[1] : 0),
                          static_cast<uint32_t>(args.size() > 2 ? args[2] : 0),
                          static_cast<uint32_t>(args.size() > 3 ? args[3] : 0),
                          static_cast<uint32_t>(args.size() > 4 ? args[4] : 0));
    Bits got;
    for (const GuestCall& p : fresh_permit.calls()) got.emplace_back(p.u32(4), p.u32(5));
    EXPECT_EQ(got, c.bits);
    ASSERT_EQ(step.count(), 1u);
    EXPECT_EQ(step.calls()[0].u32(3), kContext);
    for (size_t r = 0; r < c.passed.size(); ++r) {
      EXPECT_EQ(step.calls()[0].u32(4 + r), c.passed[r]) << r;
    }
  }
  EXPECT_EQ(U8(manager_ + 196), 5) << "the option byte of the last list request";
  EXPECT_EQ(U32(manager_ + 35688), manager_ + 35676);
}

TEST_F(StorageManagerStartTest, Accessors) {
  PlaceU8(manager_ + 193, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82362F40, manager_).u32() & 0xFF, 1u);
  PlaceU8(manager_ + 195, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82362FC0, manager_).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82362FC0, manager_).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82362F58, manager_).u32(), manager_ + 35568);
  EXPECT_EQ(Call(ctx, base(), sub_82362F68, manager_).u32(), manager_ + 35676);
  EXPECT_EQ(Call(ctx, base(), sub_82362F78, manager_).u32(), manager_ + 35692);
  EXPECT_EQ(Call(ctx, base(), sub_82362FA0, manager_).u32(), manager_ + 152);
  Call(ctx, base(), sub_82363B20, manager_, 9u);
  EXPECT_EQ(U32(manager_ + 204), 9u);
}

}  // namespace
