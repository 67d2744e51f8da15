// The console graphics runtime inside the guest image: entries the game calls by name (those at
// addresses are declared by the generated header). Each named entry is replaceable like a guest
// function's default entry: a hook defines the entry itself and calls its `__imp__` body, and a
// host function stored in the entry's replacement slot takes every call (tests record calls so).
//
// The runtime draws no pixels and has no command ring: it keeps the device and its objects in
// guest memory (sdk/graphics/d3d_records.h) and records the frame's draws, clears and resolves,
// each draw with a snapshot of the state bound for it, for the host renderer; Swap presents
// through the runtime's graphics system.
#pragma once

#include <cstdint>
#include <vector>

#include "rex/ppc/context.h"
#include "sdk/graphics/d3d_records.h"

#define MORVANE_D3D_NAMED_ENTRY(name) \
  PPC_EXTERN_FUNC(name);              \
  PPC_EXTERN_FUNC(__imp__##name);     \
  PPC_EXTERN_OVERRIDE(name)

// (r3 0, r4 1, r5 0, r6 1, r7 present parameters: width, height, ...; r8 address of the device
// word) writes the device's address to the word. r3 = 0, or a failure code.
MORVANE_D3D_NAMED_ENTRY(Direct3D_CreateDevice);
// (width, height, depth, levels, usage, format, pool, kind; no device) r3 = the texture.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_CreateTexture);
// (length, usage, pool; no device) r3 = the vertex buffer, 0 on failure.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_CreateVertexBuffer);
// (length, usage, index format 0 = 16-bit or 1 = 32-bit, pool; no device) r3 = the buffer.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_CreateIndexBuffer);
// (element list; no device) r3 = the vertex declaration.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_CreateVertexDeclaration);
// Binds, kept for later draws: (device, object).
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetVertexShader);
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetPixelShader);
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetVertexDeclaration);
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetIndices);
// (device, sampler, texture or 0).
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetTexture);
// (device, stream, vertex buffer or 0, byte offset, stride).
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetStreamSource);
// (device, index, surface or 0).
MORVANE_D3D_NAMED_ENTRY(D3DDevice_SetRenderTarget);
// (device, primitive type, first vertex, vertex count).
MORVANE_D3D_NAMED_ENTRY(D3DDevice_DrawVertices);
// (device, primitive type, base vertex, start index, index count).
MORVANE_D3D_NAMED_ENTRY(D3DDevice_DrawIndexedVertices);
// (device, primitive type, vertex count, vertex address, stride): staged through BeginVertices
// and EndVertices; the caller's memory is read before it returns.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_DrawVerticesUP);
// (device, primitive type, vertex count, stride) r3 = memory for the vertices, 0 on failure.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_BeginVertices);
// (device) draws what was staged since BeginVertices. r3 = 0.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_EndVertices);
// (device, flags, rectangles or 0, rectangle count, address of four colour floats, stencil,
// f1 depth) clears the bound targets.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_ClearF);
// (device, flags, tile count, tile table, r7 0, f1 clear depth, r8 0, r9 0) starts a tiled pass.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_BeginTiling);
// (device, flags, r5 0, destination texture, r7 0, f1 a float, r8 0, r9 0) ends the tiled pass.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_EndTiling);
// (device, front-buffer texture, 0) presents the texture.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_Swap);
// Waits on the command ring: without a ring they return at once.
MORVANE_D3D_NAMED_ENTRY(D3D_KickOff);
MORVANE_D3D_NAMED_ENTRY(D3D_BlockOnPrimaryRange);
MORVANE_D3D_NAMED_ENTRY(D3D_BlockOnFence);

namespace d3d_runtime {

// Primitive types the game draws.
enum Primitive : uint32_t {
  kPointList = 1,
  kLineList = 2,
  kTriangleList = 4,
  kTriangleStrip = 6,
  kRectangleList = 8,
  kQuadList = 13,
};

struct StreamBinding {
  uint32_t buffer = 0;
  uint32_t data = 0;  // the buffer's data address plus the offset (0 without a buffer)
  uint32_t stride = 0;
};

// Shader constants that changed since the previous draw: one group of four registers.
struct ConstantGroup {
  bool pixel = false;
  uint32_t group = 0;       // registers 4 * group to 4 * group + 3
  uint32_t words[16] = {};  // as the shadow holds them (host order of the big-endian floats)
};

struct StateWordChange {
  uint32_t slot = 0;  // s of the word at +11640 + 4s
  uint32_t value = 0;
};

enum class CommandKind { kDraw, kDrawIndexed, kDrawStaged, kClear, kResolve, kSetState };

// One command of the frame, in the order the game issued them.
struct FrameCommand {
  CommandKind kind = CommandKind::kDraw;
  uint32_t device = 0;
  // Draws: primitive type, base or first vertex, start index, count (vertices or indices).
  uint32_t primitive = 0;
  uint32_t first = 0;
  uint32_t start_index = 0;
  uint32_t count = 0;
  // Indexed draws: the index buffer, its data address and index width.
  uint32_t index_buffer = 0;
  uint32_t index_data = 0;
  bool index32 = false;
  // The state bound for the draw.
  uint32_t vertex_shader = 0, pixel_shader = 0, declaration = 0;
  uint32_t render_targets[d3d::kRenderTargetCount] = {};
  uint32_t depth_stencil = 0;
  uint32_t viewport[6] = {};
  StreamBinding streams[d3d::kStreamCount] = {};
  uint32_t textures[d3d::kTextureSlots] = {};
  std::vector<ConstantGroup> constants;
  std::vector<StateWordChange> state_words;
  // Staged draws: the vertex bytes as the game wrote them (big-endian), and their stride.
  std::vector<uint8_t> vertices;
  uint32_t stride = 0;
  // Clears: flags, colour (four floats), depth, stencil. Resolves: flags, destination texture.
  uint32_t flags = 0;
  float colour[4] = {};
  float depth = 0;
  uint32_t stencil = 0;
  uint32_t destination = 0;
  // Setter calls (kSetState): the slot offset, the sampler (sampler states), the value.
  uint32_t slot = 0;
  uint32_t sampler = 0;
  uint32_t value = 0;
};

// The commands of the frame being built, and those of the frame the last Swap ended.
std::vector<FrameCommand> CurrentFrame();
std::vector<FrameCommand> LastFrame();

// Bytes of frame-buffer memory a surface takes: 32-bit pixels, one sample per multisample level
// (type 0 one sample, 1 two, 2 four).
uint32_t SurfaceEdramBytes(uint32_t width, uint32_t height, uint32_t multisample);

}  // namespace d3d_runtime
