// The graphics runtime: the device's fixed words (constant shadows and their dirty masks, state
// words, setter slots, frame size), the objects' words the game reads, and the frame's draws.
#include "sdk/graphics/d3d_runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "rex/system/graphics_system.h"
#include "rex/system/runtime.h"
#include "sdk/graphics/d3d_internal.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

extern "C" const rex::PPCImageInfo PPCImageConfig;

namespace {

using morvane::test::GuestTest;
using namespace d3d_runtime;

// Offsets as the game reads them, written out here rather than taken from the runtime's header.
constexpr uint32_t kVertexShadow = 1920, kPixelShadow = 6016, kVertexMask = 16, kPixelMask = 24;
constexpr uint32_t kStateWordBase = 11640, kStateMask = 40, kStateGroupMask = 48;

class GraphicsRuntimeTest : public GuestTest {
 protected:
  GraphicsRuntimeTest() {
    EndFrame();
    parameters_ = Alloc(16);
    PlaceU32(parameters_, 1280);
    PlaceU32(parameters_ + 4, 720);
    device = CreateDevice();
  }
  ~GraphicsRuntimeTest() override { EndFrame(); }

  uint32_t CreateDevice() {
    const uint32_t word = Alloc(4);
    PlaceU32(word, 0xDDDDDDDD);
    EXPECT_EQ(
        rex::ppc::Call(ctx, base(), Direct3D_CreateDevice, 0u, 1u, 0u, 1u, parameters_, word).u32(),
        0u);
    return U32(word);
  }
  uint64_t U64(uint32_t a) const { return rex::LoadU64(base(), a); }
  void PlaceU64(uint32_t a, uint64_t v) { rex::StoreU64(base(), a, v); }
  template <typename... Args>
  uint32_t Call(PPCFunc* f, Args... args) {
    return rex::ppc::Call(ctx, base(), f, args...).u32();
  }

  uint32_t device = 0;

 private:
  uint32_t parameters_ = 0;
};

TEST_F(GraphicsRuntimeTest, DeviceCarriesTheFrameSizeFromThePresentParameters) {
  ASSERT_NE(device, 0u);
  EXPECT_EQ(U32(device + 0x3060), 1280u);
  EXPECT_EQ(U32(device + 0x3064), 720u);
}

// A register written through an upload routine, or by the caller straight into the shadow with
// its bit set, lands at bank + 16n; the next draw takes the changed groups and clears the masks.
TEST_F(GraphicsRuntimeTest, ConstantsLandAtTheirPlacesAndTheNextDrawTakesThem) {
  struct Case {
    const char* how;
    bool pixel;
    uint32_t reg;
    uint64_t bit;
  } cases[] = {
      {"vertex upload", false, 0, uint64_t(1) << 63},
      {"vertex upload", false, 131, uint64_t(1) << 31},
      {"pixel upload", true, 132, uint64_t(1) << 30},
      {"pixel upload", true, 255, uint64_t(1)},
      {"direct", false, 212, 0x400},
      {"reserved", false, 52, uint64_t(1) << 50},
      {"reserved", true, 7, uint64_t(1) << 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " " << (c.pixel ? "pixel c" : "vertex c") << c.reg);
    const uint32_t shadow = device + (c.pixel ? kPixelShadow : kVertexShadow) + 16 * c.reg;
    const uint32_t mask = device + (c.pixel ? kPixelMask : kVertexMask);
    const float values[4] = {1.5f, -2.25f, 3.0e-3f, 7.0f};
    const uint32_t source = Alloc(16);
    for (int i = 0; i < 4; ++i) PlaceF32(source + 4 * i, values[i]);
    if (std::string(c.how).find("upload") != std::string::npos) {
      Call(c.pixel ? sub_8237A1D0 : sub_8237A088, device, c.reg, source, 1u);
    } else if (std::string(c.how) == "direct") {
      for (int i = 0; i < 4; ++i) PlaceF32(shadow + 4 * i, values[i]);
      PlaceU64(mask, U64(mask) | c.bit);
    } else {
      // Room reserved for the caller, who copies to both destinations.
      const uint32_t words = Alloc(8);
      Call(sub_82379F58, device, c.pixel ? 1u : 0u, c.reg, words, words + 4, 1u);
      EXPECT_EQ(U32(words + 4), shadow);
      for (uint32_t w : {U32(words), U32(words + 4)})
        for (int i = 0; i < 4; ++i) PlaceF32(w + 4 * i, values[i]);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(F32(shadow + 4 * i), values[i]);
    EXPECT_EQ(U64(mask), c.bit);

    Call(D3DDevice_DrawVertices, device, 4u, 0u, 3u);
    const std::vector<FrameCommand> frame = CurrentFrame();
    ASSERT_FALSE(frame.empty());
    const FrameCommand& draw = frame.back();
    ASSERT_EQ(draw.constants.size(), 1u);
    EXPECT_EQ(draw.constants[0].pixel, c.pixel);
    EXPECT_EQ(draw.constants[0].group, c.reg / 4);
    float first;
    std::memcpy(&first, &draw.constants[0].words[4 * (c.reg % 4)], 4);
    EXPECT_EQ(first, values[0]);
    EXPECT_EQ(U64(device + kVertexMask), 0u);
    EXPECT_EQ(U64(device + kPixelMask), 0u);
  }
}

TEST_F(GraphicsRuntimeTest, ConstantsPastTheLastRegisterAreDropped) {
  const uint32_t source = Alloc(64);
  for (uint32_t i = 0; i < 16; ++i) PlaceU32(source + 4 * i, 0x3F800000 + i);
  PlaceU32(device + kPixelShadow + 16 * 256, 0x5EED);  // the word after the bank
  Call(sub_8237A1D0, device, 254u, source, 4u);
  EXPECT_EQ(U32(device + kPixelShadow + 16 * 255), 0x3F800004u);
  EXPECT_EQ(U64(device + kPixelMask), 1u);
  EXPECT_EQ(U32(device + kPixelShadow + 16 * 256), 0x5EEDu);
  Call(sub_8237A088, device, 300u, source, 1u);
  EXPECT_EQ(U64(device + kVertexMask), 0u);
  Call(sub_8237A088, device, 0u, 0xFFFFFFF0u, 2u);
  EXPECT_EQ(U64(device + kVertexMask), 0u) << "a source past the end of guest memory";
}

TEST_F(GraphicsRuntimeTest, StateWordsAreStoredAndMarked) {
  struct Case {
    uint32_t i, word_offset;
    uint64_t bit;
  } cases[] = {{0, 0, 0x1000000000}, {2, 36, 0x8000000}, {29, 144, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    PlaceU64(device + kStateMask, 0);
    PlaceU64(device + kStateGroupMask, 0);
    Call(sub_8237DB88, device, c.i, 0x01060106u + c.i);
    EXPECT_EQ(U32(device + kStateWordBase + c.word_offset), 0x01060106u + c.i);
    EXPECT_EQ(U64(device + kStateMask), c.bit);
    EXPECT_EQ(U64(device + kStateGroupMask), 0x20u);
  }
  Call(D3DDevice_DrawVertices, device, 4u, 0u, 3u);
  const FrameCommand draw = CurrentFrame().back();
  ASSERT_EQ(draw.state_words.size(), 1u);
  EXPECT_EQ(draw.state_words[0].slot, 36u);
  EXPECT_EQ(draw.state_words[0].value, 0x01060106u + 29);
  EXPECT_EQ(U64(device + kStateMask), 0u);
}

// The game reads a setter's address from the device for every call and calls it indirectly.
TEST_F(GraphicsRuntimeTest, StateSettersAnswerThroughTheirSlotsOnEveryDevice) {
  auto set_render_state = [&](uint32_t dev, uint32_t slot, uint32_t value) {
    ctx.r3.u64 = dev;
    ctx.r4.u64 = value;
    rex::ppc::CallIndirect(ctx, base(), U32(dev + slot));
  };
  auto set_sampler_state = [&](uint32_t dev, uint32_t slot, uint32_t sampler, uint32_t value) {
    ctx.r3.u64 = dev;
    ctx.r4.u64 = sampler;
    ctx.r5.u64 = value;
    rex::ppc::CallIndirect(ctx, base(), U32(dev + slot));
  };
  for (uint32_t slot = 96; slot <= 512; slot += 4) ASSERT_NE(U32(device + slot), 0u) << slot;
  set_render_state(device, 0x128, 1);
  set_render_state(device, 0x194, 7);
  set_sampler_state(device, 0x1F8, 3, 9);
  EXPECT_EQ(U32(device + d3d::RenderStateValue(0x128)), 1u);
  EXPECT_EQ(U32(device + d3d::RenderStateValue(0x194)), 7u);
  EXPECT_EQ(U32(device + d3d::SamplerStateValue(3, 0x1F8)), 9u);
  EXPECT_EQ(U32(device + d3d::SamplerStateValue(0, 0x1F8)), 0u);
  std::vector<FrameCommand> frame = CurrentFrame();
  ASSERT_EQ(frame.size(), 3u);
  EXPECT_EQ(frame[2].kind, CommandKind::kSetState);
  EXPECT_EQ(frame[2].slot, 0x1F8u);
  EXPECT_EQ(frame[2].sampler, 3u);
  EXPECT_EQ(frame[2].value, 9u);

  const uint32_t second = CreateDevice();
  ASSERT_NE(second, device);
  for (uint32_t slot = 96; slot <= 512; slot += 4)
    EXPECT_EQ(U32(second + slot), U32(device + slot)) << "one address per setter, slot " << slot;
  set_render_state(device, 0x128, 0);
  set_render_state(second, 0x128, 5);
  EXPECT_EQ(U32(device + d3d::RenderStateValue(0x128)), 0u);
  EXPECT_EQ(U32(second + d3d::RenderStateValue(0x128)), 5u);
}

// Part of the placement routine of the presentation code: each surface advances its placement
// record by whole 5120-byte units of the size the runtime gives at +0x28.
TEST_F(GraphicsRuntimeTest, SurfacesAdvanceTheirPlacementByTheirByteSize) {
  constexpr uint32_t kPlacements = 0x82D13370;
  PlaceU32(kPlacements + 24, 3);
  const uint32_t a = Call(sub_8234A7E8, 100u, 100u, 0x28280186u, 0u, 2u);
  const uint32_t b = Call(sub_8234A7E8, 64u, 32u, 0x1A220197u, 1u, 2u);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(U32(a + 0x28), 40000u);
  EXPECT_EQ(U32(b + 0x28), 16384u) << "two samples";
  EXPECT_EQ(U32(a + 24), 99u | (99u << 13));
  EXPECT_EQ(U32(b + 24), 63u | (31u << 13));
  EXPECT_EQ(U32(a + offsetof(d3d::Surface, edram_offset)), 3u);
  EXPECT_EQ(U32(b + offsetof(d3d::Surface, edram_offset)), 3u + 7u) << "40000 / 5120 rounds down";
  EXPECT_EQ(U32(kPlacements + 24), 3u + 7u + 3u);
}

TEST_F(GraphicsRuntimeTest, BufferLocksAnswerGuestMemoryThatDrawsReadFrom) {
  const uint32_t vb = Call(D3DDevice_CreateVertexBuffer, 64u, 0u, 0u);
  const uint32_t ib = Call(D3DDevice_CreateIndexBuffer, 12u, 0u, 1u, 0u);
  const uint32_t ib16 = Call(D3DDevice_CreateIndexBuffer, 12u, 0u, 0u, 0u);
  ASSERT_NE(vb, 0u);
  ASSERT_NE(ib, 0u);
  EXPECT_EQ(Call(D3DDevice_CreateVertexBuffer, 0u, 0u, 0u), 0u) << "no bytes, no buffer";

  const uint32_t data = Call(sub_82384580, vb, 0u, 0u, 0u);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(memory().SystemHeapSize(vb), 32u + 64u) << "the data lies in the buffer's block";
  EXPECT_EQ(U32(vb + 12) & ~3u, data);
  EXPECT_EQ(Call(sub_82384580, vb, 48u, 16u, 0u), data + 48);
  EXPECT_EQ(Call(sub_82384580, vb, 48u, 17u, 0u), 0u) << "past the end";
  for (uint32_t i = 0; i < 16; ++i) PlaceF32(data + 4 * i, 0.25f * i);
  Call(sub_823845F0, vb);

  const uint32_t indices = Call(sub_823846B0, ib, 4u, 8u, 0u);
  EXPECT_EQ(indices, (U32(ib + 12) & ~3u) + 4);
  EXPECT_NE(U32(ib) & 0x80000000u, 0u) << "32-bit indices";
  EXPECT_EQ(U32(ib16) & 0x80000000u, 0u);

  Call(D3DDevice_SetStreamSource, device, 0u, vb, 16u, 16u);
  Call(D3DDevice_SetIndices, device, ib);
  Call(D3DDevice_DrawIndexedVertices, device, 4u, 1u, 2u, 3u);
  Call(D3DDevice_SetStreamSource, device, 0u, 0u, 0u, 0u);
  Call(D3DDevice_DrawVertices, device, 1u, 0u, 1u);
  const std::vector<FrameCommand> frame = CurrentFrame();
  ASSERT_EQ(frame.size(), 2u);
  const FrameCommand& indexed = frame[0];
  EXPECT_EQ(indexed.kind, CommandKind::kDrawIndexed);
  EXPECT_EQ(indexed.primitive, 4u);
  EXPECT_EQ(indexed.first, 1u);
  EXPECT_EQ(indexed.start_index, 2u);
  EXPECT_EQ(indexed.count, 3u);
  EXPECT_EQ(indexed.index_data, indices - 4);
  EXPECT_TRUE(indexed.index32);
  ASSERT_EQ(indexed.streams[0].data, data + 16);
  EXPECT_EQ(indexed.streams[0].stride, 16u);
  EXPECT_EQ(F32(indexed.streams[0].data), 1.0f) << "the fifth float the game wrote";
  EXPECT_EQ(frame[1].streams[0].data, 0u) << "a later draw snapshots the unbound stream";
}

// The user-pointer draw stages through the named pair, so a replacement of the staging entry
// sees it; without one the draw keeps its own copy of the caller's vertices.
TEST_F(GraphicsRuntimeTest, UserPointerDrawsStageThroughTheNamedEntries) {
  const uint32_t source = Alloc(4 * 48);
  for (uint32_t i = 0; i < 48; ++i) PlaceU32(source + 4 * i, 0xA0000000 + i);

  static std::vector<morvane::test::GuestCall> begins;
  static uint32_t staging;
  begins.clear();
  staging = Alloc(4 * 48);
  __override__D3DDevice_BeginVertices = [](PPCContext& c, uint8_t*) {
    morvane::test::GuestCall call{};
    for (int i = 0; i <= 10; ++i) call.r[i] = (&c.r0)[i].u64;
    begins.push_back(call);
    c.r3.u64 = staging;
  };
  Call(D3DDevice_DrawVerticesUP, device, 13u, 4u, source, 48u);
  __override__D3DDevice_BeginVertices = nullptr;
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0].u32(3), device);
  EXPECT_EQ(begins[0].u32(4), 13u);
  EXPECT_EQ(begins[0].u32(5), 4u);
  EXPECT_EQ(begins[0].u32(6), 48u);
  EXPECT_EQ(U32(staging + 4 * 47), 0xA000002Fu) << "the vertices went where it answered";
  EXPECT_TRUE(CurrentFrame().empty()) << "nothing was staged with the runtime";

  Call(D3DDevice_DrawVerticesUP, device, 13u, 4u, source, 48u);
  for (uint32_t i = 0; i < 48; ++i) PlaceU32(source + 4 * i, 0);
  const std::vector<FrameCommand> frame = CurrentFrame();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].kind, CommandKind::kDrawStaged);
  EXPECT_EQ(frame[0].primitive, 13u);
  EXPECT_EQ(frame[0].count, 4u);
  EXPECT_EQ(frame[0].stride, 48u);
  ASSERT_EQ(frame[0].vertices.size(), 192u);
  EXPECT_EQ(frame[0].vertices[188], 0xA0) << "big-endian, as written";
  EXPECT_EQ(frame[0].vertices[191], 0x2F);

  // The staging block is reused while it is large enough, and replaced (the old one freed) when
  // a larger draw comes.
  const uint32_t first = Call(D3DDevice_BeginVertices, device, 4u, 10u, 10u);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Call(D3DDevice_BeginVertices, device, 4u, 4u, 48u), first);
  const uint32_t larger = Call(D3DDevice_BeginVertices, device, 4u, 100u, 40u);
  ASSERT_NE(larger, 0u);
  EXPECT_NE(larger, first);
  EXPECT_EQ(memory().SystemHeapSize(first), 0u);
  EXPECT_GE(memory().SystemHeapSize(larger), 4000u);
  EXPECT_EQ(Call(D3DDevice_BeginVertices, device, 4u, 0x10000u, 0x10000u), 0u) << "past 32 bits";
  Call(D3DDevice_EndVertices, device);
  EXPECT_EQ(CurrentFrame().size(), 1u);
}

TEST_F(GraphicsRuntimeTest, BindsAreSnapshotAtEachDraw) {
  const uint32_t vs = Call(sub_8237AC50, 0x8201E4F8u);
  const uint32_t ps = Call(sub_8237AB60, 0x8201ED78u);
  const uint32_t decl = Call(D3DDevice_CreateVertexDeclaration, 0x8201C650u);
  EXPECT_EQ(U32(vs + 12), 0x8201E4F8u) << "kept by its microcode's address";
  Call(D3DDevice_SetVertexShader, device, vs);
  Call(D3DDevice_SetPixelShader, device, ps);
  Call(D3DDevice_SetVertexDeclaration, device, decl);
  Call(D3DDevice_SetTexture, device, 5u, 0x40001234u);
  Call(sub_8237E308, device, 0u, 0x40005678u);
  Call(sub_8237E138, device, 0x4000ABCDu);
  Call(D3DDevice_DrawVertices, device, 6u, 2u, 4u);
  Call(D3DDevice_SetTexture, device, 5u, 0u);
  const FrameCommand draw = CurrentFrame().back();
  EXPECT_EQ(draw.vertex_shader, vs);
  EXPECT_EQ(draw.pixel_shader, ps);
  EXPECT_EQ(draw.declaration, decl);
  EXPECT_EQ(draw.textures[5], 0x40001234u);
  EXPECT_EQ(draw.render_targets[0], 0x40005678u);
  EXPECT_EQ(draw.depth_stencil, 0x4000ABCDu);
  EXPECT_EQ(draw.first, 2u);
  EXPECT_EQ(draw.count, 4u);
}

TEST_F(GraphicsRuntimeTest, ClearConvertsItsPackedColour) {
  ctx.f1.f64 = 0.5;
  rex::ppc::Call(ctx, base(), sub_82381838, device, 0u, 0u, 0x1Fu, 0x80FF4000u, 0.5f, 3u, 0u, 0u);
  const FrameCommand clear = CurrentFrame().back();
  EXPECT_EQ(clear.kind, CommandKind::kClear);
  EXPECT_EQ(clear.flags, 0x1Fu);
  EXPECT_EQ(clear.colour[0], 1.0f);
  EXPECT_EQ(clear.colour[1], 64.0f / 255.0f);
  EXPECT_EQ(clear.colour[2], 0.0f);
  EXPECT_EQ(clear.colour[3], 128.0f / 255.0f);
  EXPECT_EQ(clear.depth, 0.5f);
  EXPECT_EQ(clear.stencil, 3u);
}

TEST_F(GraphicsRuntimeTest, QueriesAnswerOnceEndedWithNoPixels) {
  const uint32_t query = Call(sub_82384AF0, device, 9u, 3u);
  ASSERT_NE(query, 0u);
  const uint32_t data = Alloc(16);
  PlaceU32(data + 12, 0xDEAD);
  Call(sub_82384D28, query, 2u);
  EXPECT_EQ(Call(sub_82384ED0, query, data, 16u, 0u), 1u) << "not ready while begun";
  EXPECT_EQ(U32(data + 12), 0xDEADu);
  Call(sub_82384D28, query, 1u);
  EXPECT_EQ(Call(sub_82384ED0, query, data, 16u, 0u), 0u);
  EXPECT_EQ(U32(data + 12), 0u);
  EXPECT_NE(Call(sub_82384ED0, query, data, 8u, 0u), 0u) << "too small a buffer";
  Call(sub_82384BE0, query);
  EXPECT_EQ(memory().SystemHeapSize(query), 0u);
}

TEST_F(GraphicsRuntimeTest, TexturesLockTheirLevelsAndHeadersPointAtTheirData) {
  const uint32_t texture = Call(D3DDevice_CreateTexture, 8u, 4u, 1u, 0u, 1u, 0x18280186u, 0u, 3u);
  ASSERT_NE(texture, 0u);
  const uint32_t texels = U32(texture + 20);
  EXPECT_EQ(texels & 0xFFFu, 0u) << "page-aligned texels";
  const uint32_t lock = Alloc(8), desc = Alloc(32);
  const uint32_t rect = Alloc(16);
  PlaceU32(rect, 1);
  PlaceU32(rect + 4, 1);
  EXPECT_EQ(Call(sub_8237FCF0, texture, 1u, lock, rect, 0u), 0u);
  EXPECT_EQ(U32(lock), 16u) << "four 4-byte texels a row at level 1";
  EXPECT_EQ(U32(lock + 4), texels + 8 * 4 * 4 + 16 + 4);
  EXPECT_EQ(Call(sub_8237FDB8, texture, 2u, desc), 0u);
  EXPECT_EQ(U32(desc + 28), 1u) << "height at +28";
  EXPECT_NE(Call(sub_8237FDB8, texture, 4u, desc), 0u) << "an 8x4 chain has four levels";
  EXPECT_EQ(Call(D3DDevice_CreateTexture, 0x40000000u, 4u, 1u, 1u, 1u, 0x18280186u, 0u, 3u), 0u)
      << "too wide";

  // A header filled over the caller's memory, then pointed at its data.
  const uint32_t record = Alloc(96);
  PlaceU32(record + 92, 0x5A5A5A5A);
  const uint32_t size = Call(sub_823990E8, 16u, 16u, 1u, 0u, 0x18280186u, 0u, 0u, 0xFFFFFFFFu, 0u,
                             record + 52, 0u, 0u);
  EXPECT_EQ(size, 16u * 16u * 4u);
  EXPECT_EQ(U32(record + 92), 0x5A5A5A5Au) << "the header stays inside its 40 bytes";
  const uint32_t pixels = Alloc(size, 4096);
  Call(sub_823991C0, record + 52, pixels);
  EXPECT_EQ(Call(sub_8237FCF0, record + 52, 0u, lock, 0u, 0u), 0u);
  EXPECT_EQ(U32(lock + 4), pixels);

  // A buffer header keeps its flag bits when pointed at its data.
  const uint32_t header = Alloc(20);
  Call(sub_82398E80, 0x1000u, 0u, 0u, 0u, header);
  PlaceU32(header + 12, U32(header + 12) | 2);
  Call(sub_823991C0, header, 0x40100000u);
  EXPECT_EQ(U32(header + 12), 0x40100002u);
  EXPECT_EQ(U32(header + 16), 0x1000u);
}

TEST_F(GraphicsRuntimeTest, ReleaseFreesWhatTheRuntimeMadeAtTheLastReference) {
  const uint32_t target = Call(sub_8237FF98, 64u, 64u, 0x28280186u, 0u, 0u);
  Call(sub_8237E308, device, 0u, target);
  EXPECT_EQ(Call(sub_8237D910, device, 0u), target) << "with a reference for the caller";
  Call(sub_823843E8, target);
  EXPECT_NE(memory().SystemHeapSize(target), 0u);
  Call(sub_823843E8, target);
  EXPECT_EQ(memory().SystemHeapSize(target), 0u);

  const uint32_t header = Alloc(20);
  Call(sub_82398E80, 16u, 0u, 0u, 0u, header);
  Call(sub_823843E8, header);
  EXPECT_NE(memory().SystemHeapSize(header), 0u) << "the caller's memory stays";
}

TEST_F(GraphicsRuntimeTest, ViewportAndScissorReadBackAsSet) {
  const uint32_t viewport = Alloc(24), out = Alloc(24);
  const uint32_t words[6] = {10, 20, 640, 360, 0x3F000000, 0x3F800000};
  for (uint32_t i = 0; i < 6; ++i) PlaceU32(viewport + 4 * i, words[i]);
  Call(sub_8237D520, device, viewport);
  Call(sub_8237D768, device, out);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U32(out + 4 * i), words[i]);
  Call(sub_8237D430, device, 1u, 2u, 300u, 400u);
  Call(sub_8237D4F8, device, out);
  EXPECT_EQ(U32(device + 0x3220), 1u);
  EXPECT_EQ(U32(out + 12), 400u);
}

TEST_F(GraphicsRuntimeTest, MatrixProductAndTranspose) {
  const uint32_t a = Alloc(64), b = Alloc(64);
  for (uint32_t i = 0; i < 16; ++i) {
    PlaceF32(a + 4 * i, float(i + 1));
    PlaceF32(b + 4 * i, i % 5 == 0 ? 2.0f : 0.0f);  // 2 x identity
  }
  PlaceF32(b + 12, 1.0f);  // row 0, column 3
  Call(sub_823BF7A0, a, a, b);
  // Row i of a times b: 2 a[i][j], and column 3 also gets a[i][0].
  EXPECT_EQ(F32(a + 0), 2.0f);
  EXPECT_EQ(F32(a + 12), 8.0f + 1.0f);
  EXPECT_EQ(F32(a + 16 + 12), 16.0f + 5.0f);
  Call(sub_823BF980, a, a);
  EXPECT_EQ(F32(a + 4 * 12), 9.0f) << "element (3, 0) was (0, 3)";
  EXPECT_EQ(F32(a + 4 * 1), 10.0f) << "element (0, 1) was (1, 0)";
}

TEST_F(GraphicsRuntimeTest, UnreadFormatsFailWithoutResults) {
  const uint32_t word = Alloc(8);
  PlaceU32(word, 0xEEEEEEEE);
  EXPECT_EQ(Call(sub_82396C30, device, 0x40000000u, 0u, word), 0x80004005u);
  EXPECT_EQ(U32(word), 0u) << "effect not loaded";
  PlaceU32(word, 0xEEEEEEEE);
  PlaceU32(word + 4, 0xEEEEEEEE);
  Call(sub_823970B0, word, word + 4, 0x40000000u, 64u, 16u, 16u, 6u, 0u, 100u);
  EXPECT_EQ(U32(word), 0u) << "no buffer";
  EXPECT_EQ(U32(word + 4), 0u) << "size 0, under the caller's limit";
  EXPECT_EQ(Call(sub_823C2CF0, 0u), 0x80004005u);
}

}  // namespace

namespace {

using namespace d3d_runtime;

// A graphics system that notes the frames it is asked to present.
class RecordingGraphics final : public rex::system::IGraphicsSystem {
 public:
  explicit RecordingGraphics(std::vector<std::pair<uint32_t, uint32_t>>* frames)
      : frames_(frames) {}
  const std::string& name() const override { return name_; }
  uint32_t SetupPresentation(rex::ui::WindowedAppContext*) override { return 0; }
  void AttachWindow(rex::ui::Window*) override {}
  rex::ui::Presenter* presenter() const override { return nullptr; }
  rex::ui::GraphicsProvider* provider() const override { return nullptr; }
  void InitializeShaderStorage(const std::filesystem::path&, uint32_t, bool) override {}
  void PresentGuestFrame(uint32_t width, uint32_t height) override {
    frames_->emplace_back(width, height);
  }

 private:
  std::string name_ = "recording";
  std::vector<std::pair<uint32_t, uint32_t>>* frames_;
};

// With no command ring, every swap presents the frame through the runtime's graphics system at
// the device's frame size.
TEST(GraphicsRuntimeSwap, PresentsThroughTheGraphicsSystem) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("graphics_swap_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  {
    rex::Runtime runtime(root, root / "user", "", root / "cache", "");
    rex::RuntimeConfig config;
    config.graphics = std::make_unique<RecordingGraphics>(&frames);
    ASSERT_EQ(runtime.Setup(PPCImageConfig, std::move(config)), 0u);
    rex::memory::Memory& memory = *runtime.memory();
    uint8_t* base = memory.virtual_membase();
    PPCContext ctx{};
    ctx.r1.u64 = memory.SystemHeapAlloc(0x10000) + 0x10000 - 0x100;
    const uint32_t parameters = memory.SystemHeapAlloc(16), word = memory.SystemHeapAlloc(16);
    rex::StoreU32(base, parameters, 960);
    rex::StoreU32(base, parameters + 4, 544);
    rex::ppc::Call(ctx, base, Direct3D_CreateDevice, 0u, 1u, 0u, 1u, parameters, word);
    const uint32_t device = rex::LoadU32(base, word);
    ASSERT_NE(device, 0u);
    EndFrame();
    rex::ppc::Call(ctx, base, D3DDevice_DrawVertices, device, 4u, 0u, 3u);
    EXPECT_EQ(rex::ppc::Call(ctx, base, D3DDevice_Swap, device, 0x40001000u, 0u).u32(), 0u);
    EXPECT_EQ(LastFrame().size(), 1u);
    EXPECT_TRUE(CurrentFrame().empty());
    rex::ppc::Call(ctx, base, D3DDevice_Swap, device, 0x40002000u, 0u);
    EXPECT_TRUE(LastFrame().empty());
  }
  std::filesystem::remove_all(root);
  EXPECT_EQ(frames, (std::vector<std::pair<uint32_t, uint32_t>>{{960, 544}, {960, 544}}));
}

}  // namespace
