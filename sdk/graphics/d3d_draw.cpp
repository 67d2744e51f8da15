// Draws: from the bound streams, indexed, and from the caller's memory through the vertex
// staging pair. Each is recorded in the frame with a snapshot of the state bound for it.
#include <utility>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_internal.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace d3d;
using namespace d3d_runtime;

MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_DrawVertices)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_DrawIndexedVertices)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_DrawVerticesUP)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_BeginVertices)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_EndVertices)

namespace {

void ClearStagedDraw(uint8_t* base, DeviceRef dev) {
  kStagedPrimitive.Store(base, dev, 0);
  kStagedCount.Store(base, dev, 0);
  kStagedStride.Store(base, dev, 0);
  kStagedVertices.Store(base, dev, 0);
}

}  // namespace

// (device, primitive type, first vertex, vertex count).
PPC_FUNC_IMPL(__imp__D3DDevice_DrawVertices) {
  FrameCommand command;
  command.kind = CommandKind::kDraw;
  command.primitive = ctx.r4.u32;
  command.first = ctx.r5.u32;
  command.count = ctx.r6.u32;
  SnapshotBoundState(base, ctx.r3.u32, command);
  Record(std::move(command));
}

// (device, primitive type, base vertex, start index, index count).
PPC_FUNC_IMPL(__imp__D3DDevice_DrawIndexedVertices) {
  const uint32_t device = ctx.r3.u32;
  FrameCommand command;
  command.kind = CommandKind::kDrawIndexed;
  command.primitive = ctx.r4.u32;
  command.first = ctx.r5.u32;
  command.start_index = ctx.r6.u32;
  command.count = ctx.r7.u32;
  command.index_buffer = kIndexBuffer.Load(base, DeviceRef(device));
  if (command.index_buffer != 0) {
    command.index_data = BufferData(base, command.index_buffer);
    command.index32 = (LoadU32(base, command.index_buffer) & kIndex32) != 0;
  }
  SnapshotBoundState(base, device, command);
  Record(std::move(command));
}

// (device, primitive type, vertex count, stride) r3 = room for the vertices in guest memory, kept
// until the next staging; 0 (nothing staged) for no vertices, a size past 32 bits or no memory.
PPC_FUNC_IMPL(__imp__D3DDevice_BeginVertices) {
  const DeviceRef dev(ctx.r3.u32);
  const uint32_t primitive = ctx.r4.u32, count = ctx.r5.u32, stride = ctx.r6.u32;
  ClearStagedDraw(base, dev);
  const uint64_t size = uint64_t(count) * stride;
  if (size == 0 || size > 0xFFFFFFFFull) {
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t staging = kStagingAddress.Load(base, dev);
  if (size > kStagingCapacity.Load(base, dev)) {
    const uint32_t larger = Allocate(static_cast<uint32_t>(size), 32);
    if (larger == 0) {
      GetLogger("gpu")->error("graphics: no memory to stage {} bytes of vertices", size);
      ctx.r3.u64 = 0;
      return;
    }
    Free(staging);
    staging = larger;
    kStagingAddress.Store(base, dev, staging);
    kStagingCapacity.Store(base, dev, static_cast<uint32_t>(size));
  }
  kStagedPrimitive.Store(base, dev, primitive);
  kStagedCount.Store(base, dev, count);
  kStagedStride.Store(base, dev, stride);
  kStagedVertices.Store(base, dev, staging);
  ctx.r3.u64 = staging;
}

// (device) draws what was staged, taking a copy of the vertices. r3 = 0.
PPC_FUNC_IMPL(__imp__D3DDevice_EndVertices) {
  const uint32_t device = ctx.r3.u32;
  const DeviceRef dev(device);
  const uint32_t vertices = kStagedVertices.Load(base, dev);
  const uint32_t count = kStagedCount.Load(base, dev);
  if (vertices != 0 && count != 0) {
    FrameCommand command;
    command.kind = CommandKind::kDrawStaged;
    command.primitive = kStagedPrimitive.Load(base, dev);
    command.count = count;
    command.stride = kStagedStride.Load(base, dev);
    command.vertices.resize(size_t(count) * command.stride);
    ReadGuestBytes(base, vertices, static_cast<uint32_t>(command.vertices.size()),
                   command.vertices.data());
    SnapshotBoundState(base, device, command);
    Record(std::move(command));
  }
  ClearStagedDraw(base, dev);
  ctx.r3.u64 = 0;
}

// (device, primitive type, vertex count, vertex address, stride): stages the caller's vertices
// and draws them; the caller's memory is free again on return.
PPC_FUNC_IMPL(__imp__D3DDevice_DrawVerticesUP) {
  const uint32_t device = ctx.r3.u32, primitive = ctx.r4.u32, count = ctx.r5.u32;
  const uint32_t source = ctx.r6.u32, stride = ctx.r7.u32;
  const uint64_t size = uint64_t(count) * stride;
  if (size != 0 && !InGuestMemory(source, size)) {
    GetLogger("gpu")->error("graphics: vertices at {:08X} run past guest memory; not drawn",
                            source);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t staging =
      ppc::Call(ctx, base, D3DDevice_BeginVertices, device, primitive, count, stride).u32();
  if (staging != 0) CopyGuestBytes(base, staging, source, static_cast<uint32_t>(size));
  ppc::Call(ctx, base, D3DDevice_EndVertices, device);
  ctx.r3.u64 = 0;
}
