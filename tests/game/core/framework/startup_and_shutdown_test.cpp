// Start-up settings, the texture-pack fix-up, the 3D cross, the tuning variables' registration
// and removal, and the order of the two shutdown stages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/core/framework/framework_fixture.h"

namespace {

using namespace framework_test;
using morvane::test::CallOrder;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t F = 0x825E80D0;

class StartupSettingsTest : public FrameworkTest {};

TEST_F(StartupSettingsTest, RuntimeSettingsAndFrameworkStartValues) {
  Quiet({0x825B5B20, 0x825B5AA8, 0x825B5CB8});
  Run(sub_8210BFD0, G);
  EXPECT_EQ(U32(G + 0x73F84), 1u);
  EXPECT_EQ(Calls(0x825B5B20)[0].arg(3), 0x0003050102040000ull);
  EXPECT_EQ(Calls(0x825B5AA8)[0].u32(3), 0u);
  EXPECT_EQ(Calls(0x825B5CB8)[0].u32(3), 2u);

  CallOrder order;
  for (auto [a, name] : {std::pair{0x8225DBB0u, "A20"},
                         {0x820F79D0u, "1BB0"},
                         {0x820F7EC0u, "1D40"},
                         {0x821ECC98u, "1D47"},
                         {0x820FC2E0u, "1D49"}}) {
    On(a, order.Recorder(name));
  }
  PlaceF32(0x82000B34, 1.0625f);
  PlaceF32(0x82000B30, 0.0625f);
  for (uint32_t i = 0; i < 0x29D0; i += 4) PlaceU32(F + i, 0xEEEEEEEE);
  Run(sub_8210E458, F);
  EXPECT_EQ(order.names, (std::vector<std::string>{"A20", "1BB0", "1D40", "1D47", "1D49"}));
  EXPECT_EQ(Calls(0x8225DBB0)[0].u32(3), F + 0xA20);
  EXPECT_EQ(Calls(0x820FC2E0)[0].u32(3), F + 0x1D49);
  EXPECT_EQ(U8(F + 0xC), 1);
  EXPECT_EQ(U8(F + 0x1D4C), 0);
  EXPECT_EQ(U8(F + 0x1D4D), 0);
  EXPECT_EQ(U32(F + 0x1D50), 0xFFFFFFFFu);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U32(F + 0x1D54 + 4 * i), 128u) << i;
  EXPECT_EQ(U32(F + 0x1D94), 0u);
  EXPECT_EQ(U32(F + 0x299C), 0xFFFFFFFFu);
  EXPECT_EQ(U8(F + 0x29A8), 1);
  EXPECT_EQ(U8(F + 0x29A9), 0);
  EXPECT_EQ(U8(F + 0x29AA), 0);
  EXPECT_EQ(U32(F + 0x29B0), 1u);
  EXPECT_EQ(U32(F + 0x29B4), 2u);
  EXPECT_EQ(U32(F + 0x29B8), 4u);
  for (uint32_t w : {0x29C0u, 0x29C4u, 0x29C8u}) EXPECT_EQ(U32(F + w), 0u);
  EXPECT_EQ(U8(F + 0x29CC), 0);
  EXPECT_EQ(U8(F + 0), 0xEE) << "the flags of the image's data are kept";
  EXPECT_EQ(F32(0x825E7E38), 1.0625f);
  EXPECT_EQ(F32(0x82825C50), 0.0625f);
  EXPECT_EQ(U32(0x82825B84), 0u);
  EXPECT_EQ(U32(0x82821714), 4096u);
}

TEST_F(StartupSettingsTest, TexturePackHeadersAreFixedUpAfterTheRelocation) {
  const uint32_t pack = Alloc(256);
  // The relocation makes the table word and the records' words addresses.
  On(0x82347970, [](PPCContext& c, uint8_t* b) {
    const uint32_t p = c.r3.u32;
    rex::StoreU32(b, p + 12, rex::LoadU32(b, p + 12) + p);
    for (uint32_t i = 0; i < rex::LoadU32(b, p + 8); ++i) {
      const uint32_t r = rex::LoadU32(b, p + 12) + 16 * i + 8;
      rex::StoreU32(b, r, rex::LoadU32(b, r) + p);
    }
  });
  Quiet({0x82357738});
  PlaceU32(pack + 8, 2);
  PlaceU32(pack + 12, 32);
  PlaceU32(pack + 32 + 8, 0x80);
  PlaceU32(pack + 48 + 8, 0xA0);
  Run(sub_8210DC18, pack);
  ASSERT_EQ(Calls(0x82357738).size(), 2u);
  EXPECT_EQ(Calls(0x82357738)[0].u32(3), pack + 0x80);
  EXPECT_EQ(Calls(0x82357738)[1].u32(3), pack + 0xA0);
  PlaceU32(pack + 8, 0);
  Run(sub_8210DC18, pack);
  EXPECT_EQ(Calls(0x82347970).size(), 2u);
  EXPECT_EQ(Calls(0x82357738).size(), 2u) << "no header for an empty pack";
}

TEST_F(StartupSettingsTest, CrossHandsThreeAxisSegments) {
  std::vector<std::vector<float>> segments;
  On(0x821020C8, [&](PPCContext& c, uint8_t*) {
    std::vector<float> s;
    for (uint32_t i = 0; i < 8; ++i) s.push_back(F32(c.r4.u32 + 4 * i));
    segments.push_back(s);
    EXPECT_EQ(c.r3.u32, 0x1234u);
    EXPECT_EQ(c.r5.u32, 0x40000010u);
  });
  const uint32_t point = Alloc(16);
  const float x = 1.1f, y = -2.3f, z = 1e8f, w = 7.0f, d = 0.7f;
  PlaceF32(point, x);
  PlaceF32(point + 4, y);
  PlaceF32(point + 8, z);
  PlaceF32(point + 12, w);
  ctx.f1.f64 = d;
  Run(sub_8210E588, 0x1234u, point, 0x999u, 0x40000010u);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0], (std::vector<float>{x - d, y, z, w, x + d, y, z, w}));
  EXPECT_EQ(segments[1], (std::vector<float>{x, y - d, z, w, x, y + d, z, w}));
  EXPECT_EQ(segments[2], (std::vector<float>{x, y, z - d, w, x, y, z + d, w}));
}

TEST_F(StartupSettingsTest, TuningVariablesAreRegisteredAndRemovedOnce) {
  PlaceU32(0x82D14EC0, 0x40000000);
  for (uint32_t g = 0; g < 15; ++g) PlaceU32(0x825E7EC0 + 4 * g, 0x50000000 + g);
  PlaceU32(0x825E7EFC, 0x60000000);
  PlaceF32(0x82000B30, 0.125f);
  std::vector<uint32_t> registered;
  std::set<uint32_t> names;
  auto check = [&](bool is_float) {
    return [&, is_float](PPCContext& c, uint8_t* b) {
      registered.push_back(c.r4.u32);
      names.insert(c.r5.u32);
      EXPECT_EQ(c.r3.u32, 0x40000004u);
      EXPECT_GE(c.r6.u32, 0x50000000u);
      EXPECT_LE(c.r6.u32, 0x5000000Eu);
      EXPECT_EQ(c.r7.u32, 0x60000000u);
      EXPECT_EQ(c.r8.u32, 0u);
      EXPECT_EQ(c.r9.u64, 0u);
      EXPECT_EQ(c.r10.u64, 0u);
      EXPECT_EQ(rex::LoadU32(b, c.r1.u32 + 84), 0u);
      if (is_float) {
        EXPECT_EQ(c.f1.f64, 0.125);
        EXPECT_EQ(c.f2.f64, 0.125);
      }
    };
  };
  On(0x823514F8, check(false));
  On(0x82351720, check(true));
  Run(sub_82109AF0);
  EXPECT_EQ(Calls(0x823514F8).size(), 12u);
  EXPECT_EQ(Calls(0x82351720).size(), 51u);
  EXPECT_EQ(names.size(), 63u);
  std::set<uint32_t> expected;
  for (uint32_t k = 0; k < 46; ++k) expected.insert(0x825E7F00 + 4 * k);
  for (uint32_t k = 0; k < 17; ++k) expected.insert(0x82825D70 + 4 * k);
  EXPECT_EQ(std::set<uint32_t>(registered.begin(), registered.end()), expected);
  EXPECT_EQ(registered.size(), 63u);
  EXPECT_EQ(Calls(0x82351720)[0].u32(6), 0x50000000u) << "row 2, group 0";
  EXPECT_EQ(Calls(0x82351720).back().u32(6), 0x5000000Eu) << "row 63, group 14";

  Quiet({0x82350C88});
  Run(sub_8210A7F0);
  std::vector<uint32_t> removed;
  for (const GuestCall& c : Calls(0x82350C88)) removed.push_back(c.u32(4));
  ASSERT_EQ(removed.size(), 63u);
  EXPECT_EQ(removed.back(), 0x825E7FB4u);
  EXPECT_EQ(removed[57], 0x82825DACu);
  EXPECT_EQ(removed[58], 0x825E7FA8u);
  EXPECT_EQ(std::set<uint32_t>(removed.begin(), removed.end()), expected);
}

class GameShutdownTest : public FrameworkTest {
 protected:
  GameShutdownTest() {
    // Class tables of the game mode, the view state machines and the sign-in record.
    const uint32_t table = Alloc(32);
    PlaceU32(table + 4, 0x82500804);
    PlaceU32(table + 12, 0x8250080C);
    PlaceU32(table + 0x14, 0x82500814);
    mode_ = Alloc(16);
    PlaceU32(mode_, table);
    for (uint32_t o : {0x2D360u, 0x301F0u, 0x738A0u}) PlaceU32(G + o, table);
  }
  void Record(std::initializer_list<std::pair<uint32_t, const char*>> doubles) {
    for (const auto& entry : doubles) {
      const uint32_t a = entry.first;
      const char* name = entry.second;
      On(a, order_.Recorder(name, [this, name](PPCContext& c, uint8_t*) {
        args_.push_back(std::string(name) + ":" + std::to_string(c.r3.u32));
      }));
    }
  }
  CallOrder order_;
  std::vector<std::string> args_;
  uint32_t mode_ = 0;
};

TEST_F(GameShutdownTest, FirstStageStopsTheGameInOrder) {
  Record({{0x8212BB98, "empty"},
          {0x8233CB58, "world"},
          {0x822AE8F0, "music"},
          {0x820AC678, "worldvars"},
          {0x8210A7F0, "tuning"},
          {0x82123688, "hudvars"},
          {0x82229FA8, "network"},
          {0x82500814, "mode"},
          {0x821F6948, "frontend"},
          {0x82362DE0, "storage"},
          {0x8250080C, "signin"}});
  for (uint32_t with_mode : {1u, 0u}) {
    SCOPED_TRACE(with_mode);
    order_.names.clear();
    PlaceU32(G + 0x73F58, with_mode ? mode_ : 0);
    PlaceU8(G + 0x3A, static_cast<uint8_t>(with_mode));
    PlaceU8(0x828CC5A0 + 1420, 0);
    PlaceU32(0x828BA1B8 + 540, 0x82500000);
    PlaceU32(0x828BA1B8 + 544, 5);
    PlaceU32(0x828BA1B8, 0x00410042);
    PlaceU8(G + 0x47ED, 1);
    Run(sub_8210EA20, G);
    std::vector<std::string> expected = {"empty",  "world",   "music",   "worldvars",
                                         "tuning", "hudvars", "network", "empty"};
    if (with_mode) expected.push_back("mode");
    for (const char* n : {"frontend", "storage", "signin"}) expected.push_back(n);
    EXPECT_EQ(order_.names, expected);
    EXPECT_EQ(U32(G + 0x73FA0), 2u);
    EXPECT_EQ(U32(G + 0x73F9C), 2u);
    EXPECT_EQ(U8(0x828CC5A0 + 1420), with_mode ? 1 : 0);
    EXPECT_EQ(U32(0x828CC5A0 + 1428), 56u);
    EXPECT_EQ(U32(0x828BA1B8), 0u);
    EXPECT_EQ(U32(0x828BA1B8 + 540), 0u);
    EXPECT_EQ(U32(0x828BA1B8 + 544), 0u);
    EXPECT_EQ(U8(G + 0x47ED), 0);
  }
  EXPECT_EQ(Calls(0x8233CB58)[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(Calls(0x822AE8F0)[0].u32(3), 0x825FB780u);
  EXPECT_EQ(Calls(0x82229FA8)[0].u32(4), 0u);
  EXPECT_EQ(Calls(0x82500814)[0].u32(3), mode_);
  EXPECT_EQ(Calls(0x82362DE0)[0].u32(3), 0x828D1DA4u);
  EXPECT_EQ(Calls(0x8250080C)[0].u32(3), G + 0x738A0);
}

TEST_F(GameShutdownTest, SecondStageReleasesEverythingInOrder) {
  Record({{0x821018E8, "reader"},
          {0x82175300, "frame"},
          {0x822D0A28, "audio"},
          {0x8232D050, "world"},
          {0x82362A28, "handlers"},
          {0x8222A190, "session"},
          {0x82500804, "release"},
          {0x825AF7A0, "free"},
          {0x82361048, "handle"}});
  On(0x8212BB98, order_.Recorder("empty"));
  PlaceU32(0x825EACE8 + 4060, 0x41000000);
  PlaceU32(0x825EACE8 + 4064, 0x42000000);
  PlaceU8(G + 0x73F60, 1);
  PlaceU32(G + 0x73F58, mode_);
  PlaceU32(G + 0x73F5C, mode_);
  Run(sub_8210EB58, G);
  const std::vector<std::string> expected = {
      "empty",   "reader",  "frame",   "audio", "empty", "empty",    "empty",   "empty",
      "empty",   "empty",   "empty",   "empty", "world", "handlers", "session", "empty",
      "release", "release", "release", "free",  "free",  "empty",    "empty",   "handle"};
  EXPECT_EQ(order_.names, expected);
  EXPECT_EQ(Calls(0x821018E8)[0].u32(3), G + 2736);
  EXPECT_EQ(Calls(0x82175300)[0].u32(3), 0x82923170u);
  EXPECT_EQ(Calls(0x82362A28)[0].u32(3), 0x82A59E98u);
  const auto& releases = Calls(0x82500804);
  EXPECT_EQ(releases[0].u32(3), G + 0x2D360);
  EXPECT_EQ(releases[1].u32(3), G + 0x301F0);
  EXPECT_EQ(releases[2].u32(3), G + 0x738A0);
  EXPECT_EQ(Calls(0x825AF7A0)[0].u32(3), 0x41000000u);
  EXPECT_EQ(Calls(0x825AF7A0)[1].u32(3), 0x42000000u);
  EXPECT_EQ(U8(G + 0x73F60), 0);
  EXPECT_EQ(U32(G + 0x73F58), 0u);
  EXPECT_EQ(U32(G + 0x73F5C), 0u);
  EXPECT_EQ(U32(G + 0x73FA0), 3u);
  EXPECT_EQ(U32(G + 0x73F9C), 3u);
}

}  // namespace
