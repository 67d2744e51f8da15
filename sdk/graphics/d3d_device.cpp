// The device: its creation with the state setter slots, the constant shadows and state words,
// the binds kept for later draws, targets, viewport and scissor, tiling, clears, resolves and
// the swap, which presents through the runtime's graphics system.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/system/graphics_system.h"
#include "rex/system/kernel_state.h"
#include "rex/system/runtime.h"
#include "sdk/graphics/d3d_internal.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace d3d;

MORVANE_D3D_DEFAULT_ENTRY(Direct3D_CreateDevice)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetVertexShader)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetPixelShader)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetVertexDeclaration)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetIndices)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetTexture)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetStreamSource)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_SetRenderTarget)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_ClearF)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_BeginTiling)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_EndTiling)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_Swap)
MORVANE_D3D_DEFAULT_ENTRY(D3D_KickOff)
MORVANE_D3D_DEFAULT_ENTRY(D3D_BlockOnPrimaryRange)
MORVANE_D3D_DEFAULT_ENTRY(D3D_BlockOnFence)

namespace d3d_runtime {

uint32_t Allocate(uint32_t size, uint32_t alignment) {
  memory::Memory* memory = memory::Memory::active();
  return memory && size != 0 ? memory->SystemHeapAlloc(size, alignment) : 0;
}

void Free(uint32_t address) {
  memory::Memory* memory = memory::Memory::active();
  if (memory && address != 0) memory->SystemHeapFree(address);
}

uint32_t NewObject(uint8_t* base, uint32_t size, ObjectKind kind, uint32_t alignment) {
  const uint32_t object = Allocate(size, alignment);
  if (object != 0) {
    StoreU32(base, object, CommonWord(kind) | kOwnedByRuntime);
    StoreU32(base, object + 4, 1);
  }
  return object;
}

bool InGuestMemory(uint32_t address, uint64_t size) {
  return address != 0 && uint64_t(address) + size <= 0x100000000ull;
}

namespace {
constexpr uint64_t kSeam = 0xE0000000ull;
// The pieces of [address, address + size) on either side of the host mapping's seam.
template <typename F>
void ForEachPiece(uint32_t address, uint32_t size, F f) {
  uint64_t at = address;
  const uint64_t end = at + size;
  while (at < end) {
    const uint64_t piece_end = at < kSeam ? std::min(end, kSeam) : end;
    f(static_cast<uint32_t>(at), static_cast<uint32_t>(piece_end - at),
      static_cast<uint32_t>(at - address));
    at = piece_end;
  }
}
}  // namespace

void ReadGuestBytes(const uint8_t* base, uint32_t address, uint32_t size, uint8_t* out) {
  ForEachPiece(address, size, [&](uint32_t at, uint32_t n, uint32_t done) {
    std::memcpy(out + done, GuestToHost(const_cast<uint8_t*>(base), at), n);
  });
}

void CopyGuestBytes(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  ReadGuestBytes(base, src, size, bytes.data());
  ForEachPiece(dest, size, [&](uint32_t at, uint32_t n, uint32_t done) {
    std::memcpy(GuestToHost(base, at), bytes.data() + done, n);
  });
}

uint32_t BufferData(const uint8_t* base, uint32_t buffer) {
  return buffer != 0 ? LoadU32(base, buffer + offsetof(BufferHeader, data)) & kBufferAddressMask
                     : 0;
}

void WarnOnce(std::atomic<bool>& flag, const char* message, uint32_t value) {
  if (!flag.exchange(true)) GetLogger("gpu")->warn(fmt::runtime(message), value);
}

namespace {
std::mutex g_frame_mutex;
std::vector<FrameCommand> g_current_frame;
std::vector<FrameCommand> g_last_frame;
}  // namespace

void Record(FrameCommand command) {
  std::lock_guard lock(g_frame_mutex);
  g_current_frame.push_back(std::move(command));
}

void EndFrame() {
  std::lock_guard lock(g_frame_mutex);
  g_last_frame = std::move(g_current_frame);
  g_current_frame.clear();
}

std::vector<FrameCommand> CurrentFrame() {
  std::lock_guard lock(g_frame_mutex);
  return g_current_frame;
}

std::vector<FrameCommand> LastFrame() {
  std::lock_guard lock(g_frame_mutex);
  return g_last_frame;
}

namespace {
// The changed groups of one constant bank: taken for the draw, then the mask is cleared.
void TakeConstants(uint8_t* base, uint32_t device, bool pixel, FrameCommand& command) {
  const DeviceRef dev(device);
  const DeviceField<uint64_t>& mask_field = pixel ? kPixelConstantsDirty : kVertexConstantsDirty;
  const uint64_t mask = mask_field.Load(base, dev);
  for (uint32_t group = 0; group < kConstantRegisters / 4; ++group) {
    if ((mask & (uint64_t(1) << (63 - group))) == 0) continue;
    ConstantGroup g;
    g.pixel = pixel;
    g.group = group;
    const uint32_t first = device + (pixel ? PixelConstant(4 * group) : VertexConstant(4 * group));
    for (uint32_t i = 0; i < 16; ++i) g.words[i] = LoadU32(base, first + 4 * i);
    command.constants.push_back(g);
  }
  mask_field.Store(base, dev, 0);
}
}  // namespace

void SnapshotBoundState(uint8_t* base, uint32_t device, FrameCommand& command) {
  const DeviceRef dev(device);
  command.device = device;
  command.vertex_shader = kVertexShader.Load(base, dev);
  command.pixel_shader = kPixelShader.Load(base, dev);
  command.declaration = kVertexDeclaration.Load(base, dev);
  for (uint32_t i = 0; i < kRenderTargetCount; ++i)
    command.render_targets[i] = LoadU32(base, device + RenderTarget(i));
  command.depth_stencil = kDepthStencil.Load(base, dev);
  for (uint32_t i = 0; i < 6; ++i) command.viewport[i] = LoadU32(base, device + kViewport + 4 * i);
  for (uint32_t s = 0; s < kStreamCount; ++s) {
    StreamBinding& b = command.streams[s];
    b.buffer = LoadU32(base, device + Stream(s));
    b.data = b.buffer != 0 ? BufferData(base, b.buffer) + LoadU32(base, device + Stream(s) + 4) : 0;
    b.stride = LoadU32(base, device + Stream(s) + 8);
  }
  for (uint32_t t = 0; t < kTextureSlots; ++t)
    command.textures[t] = LoadU32(base, device + TextureSlot(t));
  TakeConstants(base, device, false, command);
  TakeConstants(base, device, true, command);
  const uint64_t words = kStateWordsDirty.Load(base, dev);
  for (uint32_t s = 0; s < kStateWordCount; ++s) {
    if ((words & (uint64_t(0x1000000000) >> s)) != 0)
      command.state_words.push_back({s, LoadU32(base, device + StateWord(s))});
  }
  kStateWordsDirty.Store(base, dev, 0);
  kStateGroupsDirty.Store(base, dev, 0);
}

uint32_t SurfaceEdramBytes(uint32_t width, uint32_t height, uint32_t multisample) {
  const uint32_t samples = multisample >= 2 ? 4 : multisample == 1 ? 2 : 1;
  return width * height * 4 * samples;
}

}  // namespace d3d_runtime

using namespace d3d_runtime;

namespace {

std::atomic<bool> g_warned_sampler{false}, g_warned_register{false}, g_warned_state_word{false},
    g_warned_stream{false}, g_warned_texture_slot{false}, g_warned_target{false},
    g_warned_thunks{false};

// The state setters: one host function per slot, so each knows its slot; a render-state setter
// takes (device, value), a sampler-state setter (device, sampler, value). Each keeps the value in
// the device and records the call in the frame.
void SetRenderState(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  ppc::ArgReader args(ctx, base);
  const uint32_t device = args.u32(), value = args.u32();
  StoreU32(base, device + RenderStateValue(slot), value);
  FrameCommand command;
  command.kind = CommandKind::kSetState;
  command.device = device;
  command.slot = slot;
  command.value = value;
  Record(std::move(command));
}

void SetSamplerState(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  ppc::ArgReader args(ctx, base);
  const uint32_t device = args.u32(), sampler = args.u32(), value = args.u32();
  if (sampler >= kSamplers) {
    WarnOnce(g_warned_sampler, "graphics: sampler {} is out of range; its state is ignored",
             sampler);
    return;
  }
  StoreU32(base, device + SamplerStateValue(sampler, slot), value);
  FrameCommand command;
  command.kind = CommandKind::kSetState;
  command.device = device;
  command.slot = slot;
  command.sampler = sampler;
  command.value = value;
  Record(std::move(command));
}

template <uint32_t kSlot>
void StateSetter(PPCContext& ctx, uint8_t* base) {
  if constexpr (kSlot >= kFirstSamplerStateSlot) {
    SetSamplerState(ctx, base, kSlot);
  } else {
    SetRenderState(ctx, base, kSlot);
  }
}

template <size_t... I>
constexpr auto MakeSetters(std::index_sequence<I...>) {
  return std::array<PPCFunc*, sizeof...(I)>{&StateSetter<kFirstRenderStateSlot + 4 * I>...};
}
constexpr auto kSetters = MakeSetters(
    std::make_index_sequence<(kLastSamplerStateSlot - kFirstRenderStateSlot) / 4 + 1>());

// Gives every setter slot of the device the guest address of its host setter. The addresses
// come from the dispatcher's thunks, one per setter, the same for every device.
void FillSetterSlots(uint8_t* base, uint32_t device) {
  runtime::FunctionDispatcher* dispatcher = runtime::FunctionDispatcher::active();
  for (uint32_t i = 0; i < kSetters.size(); ++i) {
    const uint32_t address = dispatcher ? dispatcher->ThunkFor(kSetters[i]) : 0;
    if (address == 0)
      WarnOnce(g_warned_thunks, "graphics: no guest address for state setter slot +{}",
               kFirstRenderStateSlot + 4 * i);
    StoreU32(base, device + kFirstRenderStateSlot + 4 * i, address);
  }
}

// Copies `count` four-float registers from `source` into a constant bank from register `first`
// and marks their groups changed. Registers past the bank's end are dropped (logged once).
void UploadConstants(uint8_t* base, uint32_t device, bool pixel, uint32_t first, uint32_t source,
                     uint32_t count) {
  if (first >= kConstantRegisters || count > kConstantRegisters - first) {
    WarnOnce(g_warned_register,
             "graphics: shader constants past register 255 (from {}) are dropped", first);
    if (first >= kConstantRegisters) return;
    count = kConstantRegisters - first;
  }
  if (count != 0 && !InGuestMemory(source, uint64_t(16) * count)) {
    WarnOnce(g_warned_register, "graphics: shader constants at {:08X} run past guest memory",
             source);
    return;
  }
  const uint32_t dest = device + (pixel ? PixelConstant(first) : VertexConstant(first));
  CopyGuestBytes(base, dest, source, 16 * count);
  const DeviceRef dev(device);
  const DeviceField<uint64_t>& mask = pixel ? kPixelConstantsDirty : kVertexConstantsDirty;
  uint64_t bits = mask.Load(base, dev);
  for (uint32_t n = first; n < first + count; ++n) bits |= ConstantDirtyBit(n);
  mask.Store(base, dev, bits);
}

rex::system::IGraphicsSystem* GraphicsSystem() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  rex::Runtime* runtime = kernel ? kernel->runtime() : nullptr;
  return runtime ? runtime->graphics_system() : nullptr;
}

}  // namespace

// Creates the device: r7 = present parameters (width, height first), r8 = address of the word
// that receives the device. r3 = 0, or 0x8007000E when there is no memory for it.
PPC_FUNC_IMPL(__imp__Direct3D_CreateDevice) {
  ppc::ArgReader args(ctx, base);
  args.u32(), args.u32(), args.u32(), args.u32();
  const uint32_t parameters = args.u32(), device_word = args.u32();
  const uint32_t device = Allocate(kDeviceSize, 256);
  if (device == 0) {
    GetLogger("gpu")->error("graphics: no memory for the device");
    ctx.r3.u64 = 0x8007000E;
    return;
  }
  const DeviceRef dev(device);
  kPresentParameters.Store(base, dev, parameters);
  if (parameters != 0) {
    kFrameWidth.Store(base, dev, LoadU32(base, parameters));
    kFrameHeight.Store(base, dev, LoadU32(base, parameters + 4));
  }
  FillSetterSlots(base, device);
  if (device_word != 0) StoreU32(base, device_word, device);
  ctx.r3.u64 = 0;
}

// Shader constants: (device, first register, source, register count).
PPC_FUNC_IMPL(__imp__sub_8237A088) {
  UploadConstants(base, ctx.r3.u32, false, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}
PPC_FUNC_IMPL(__imp__sub_8237A1D0) {
  UploadConstants(base, ctx.r3.u32, true, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

// Room for `count` registers of a bank from register `first`: (device, bank, first, address of
// the word for the command-stream copy, address of the word for the shadow copy, count). Without
// a command stream both words get the shadow's address; the registers are marked changed.
PPC_FUNC_IMPL(__imp__sub_82379F58) {
  ppc::ArgReader args(ctx, base);
  const uint32_t device = args.u32(), bank = args.u32(), first = args.u32();
  const uint32_t stream_word = args.u32(), shadow_word = args.u32();
  uint32_t count = args.u32();
  const bool pixel = bank != 0;
  if (first >= kConstantRegisters || count > kConstantRegisters - first) {
    WarnOnce(g_warned_register,
             "graphics: shader constants past register 255 (from {}) are dropped", first);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t dest = device + (pixel ? PixelConstant(first) : VertexConstant(first));
  if (stream_word != 0) StoreU32(base, stream_word, dest);
  if (shadow_word != 0) StoreU32(base, shadow_word, dest);
  const DeviceRef dev(device);
  const DeviceField<uint64_t>& mask = pixel ? kPixelConstantsDirty : kVertexConstantsDirty;
  uint64_t bits = mask.Load(base, dev);
  for (uint32_t n = first; n < first + count; ++n) bits |= ConstantDirtyBit(n);
  mask.Store(base, dev, bits);
}

// GPU state word: (device, i, word) stores word s (0 for i = 0, else i + 7) and marks it changed.
PPC_FUNC_IMPL(__imp__sub_8237DB88) {
  const uint32_t device = ctx.r3.u32, i = ctx.r4.u32, word = ctx.r5.u32;
  const uint32_t s = i == 0 ? 0 : i + 7;
  if (i > kStateWordCount - 8) {
    WarnOnce(g_warned_state_word, "graphics: state word {} is out of range; ignored", i);
    return;
  }
  const DeviceRef dev(device);
  StoreU32(base, device + StateWord(s), word);
  kStateWordsDirty.Store(base, dev,
                         kStateWordsDirty.Load(base, dev) | (uint64_t(0x1000000000) >> s));
  kStateGroupsDirty.Store(base, dev, kStateGroupsDirty.Load(base, dev) | kStateGroupBit);
}

PPC_FUNC_IMPL(__imp__D3DDevice_SetVertexShader) {
  kVertexShader.Store(base, DeviceRef(ctx.r3.u32), ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__D3DDevice_SetPixelShader) {
  kPixelShader.Store(base, DeviceRef(ctx.r3.u32), ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__D3DDevice_SetVertexDeclaration) {
  kVertexDeclaration.Store(base, DeviceRef(ctx.r3.u32), ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__D3DDevice_SetIndices) {
  kIndexBuffer.Store(base, DeviceRef(ctx.r3.u32), ctx.r4.u32);
}

// (device, sampler, texture or 0).
PPC_FUNC_IMPL(__imp__D3DDevice_SetTexture) {
  const uint32_t slot = ctx.r4.u32;
  if (slot >= kTextureSlots) {
    WarnOnce(g_warned_texture_slot, "graphics: texture slot {} is out of range; ignored", slot);
    return;
  }
  StoreU32(base, ctx.r3.u32 + TextureSlot(slot), ctx.r5.u32);
}

// (device, stream, buffer or 0, byte offset, stride).
PPC_FUNC_IMPL(__imp__D3DDevice_SetStreamSource) {
  const uint32_t device = ctx.r3.u32, stream = ctx.r4.u32;
  if (stream >= kStreamCount) {
    WarnOnce(g_warned_stream, "graphics: vertex stream {} is out of range; ignored", stream);
    return;
  }
  StoreU32(base, device + Stream(stream), ctx.r5.u32);
  StoreU32(base, device + Stream(stream) + 4, ctx.r6.u32);
  StoreU32(base, device + Stream(stream) + 8, ctx.r7.u32);
}

// (device, index 0..3, surface or 0).
PPC_FUNC_IMPL(__imp__D3DDevice_SetRenderTarget) {
  const uint32_t index = ctx.r4.u32;
  if (index >= kRenderTargetCount) {
    WarnOnce(g_warned_target, "graphics: render target {} is out of range; ignored", index);
    return;
  }
  StoreU32(base, ctx.r3.u32 + RenderTarget(index), ctx.r5.u32);
}

// The second entry of the render-target bind: the same arguments.
PPC_FUNC_IMPL(__imp__sub_8237E308) { D3DDevice_SetRenderTarget(ctx, base); }

// Binds the depth-stencil surface r4 (0: none).
PPC_FUNC_IMPL(__imp__sub_8237E138) { kDepthStencil.Store(base, DeviceRef(ctx.r3.u32), ctx.r4.u32); }

// (device, index) r3 = render target `index` with a reference for the caller (0 for none).
PPC_FUNC_IMPL(__imp__sub_8237D910) {
  const uint32_t index = ctx.r4.u32;
  const uint32_t surface =
      index < kRenderTargetCount ? LoadU32(base, ctx.r3.u32 + RenderTarget(index)) : 0;
  if (surface != 0) StoreU32(base, surface + 4, LoadU32(base, surface + 4) + 1);
  ctx.r3.u64 = surface;
}

// Sets the viewport from the six-word record at r4: x, y, width, height, two floats.
PPC_FUNC_IMPL(__imp__sub_8237D520) {
  for (uint32_t i = 0; i < 24; i += 4)
    StoreU32(base, ctx.r3.u32 + kViewport + i, LoadU32(base, ctx.r4.u32 + i));
}

// Copies the viewport to the six words at r4.
PPC_FUNC_IMPL(__imp__sub_8237D768) {
  for (uint32_t i = 0; i < 24; i += 4)
    StoreU32(base, ctx.r4.u32 + i, LoadU32(base, ctx.r3.u32 + kViewport + i));
}

// Scissor rectangle: (device, left, top, right, bottom).
PPC_FUNC_IMPL(__imp__sub_8237D430) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + kScissorRect, ctx.r4.u32);
  StoreU32(base, device + kScissorRect + 4, ctx.r5.u32);
  StoreU32(base, device + kScissorRect + 8, ctx.r6.u32);
  StoreU32(base, device + kScissorRect + 12, ctx.r7.u32);
}

// Copies the scissor rectangle (four words) to r4.
PPC_FUNC_IMPL(__imp__sub_8237D4F8) {
  for (uint32_t i = 0; i < 16; i += 4)
    StoreU32(base, ctx.r4.u32 + i, LoadU32(base, ctx.r3.u32 + kScissorRect + i));
}

// Clear with a packed colour: (device, rectangle count, rectangles, flags, colour 0xAARRGGBB,
// f1 depth, stencil). Converts the colour to four floats (red, green, blue, alpha) and clears
// through the named clear.
PPC_FUNC_IMPL(__imp__sub_82381838) {
  ppc::ArgReader args(ctx, base);
  const uint32_t device = args.u32(), count = args.u32(), rects = args.u32(), flags = args.u32();
  const uint32_t packed = args.u32();
  const double depth = args.f64();
  const uint32_t stencil = args.u32();
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t colour = frame.local();
  const uint32_t shifts[4] = {16, 8, 0, 24};
  for (uint32_t i = 0; i < 4; ++i)
    StoreF32(base, colour + 4 * i, static_cast<float>((packed >> shifts[i]) & 0xFF) / 255.0f);
  ppc::Call(ctx, base, D3DDevice_ClearF, device, flags, rects, count, colour, stencil,
            static_cast<float>(depth));
}

// (device, flags, rectangles or 0, rectangle count, colour floats address or 0, stencil,
// f1 depth): the clear is recorded in the frame.
PPC_FUNC_IMPL(__imp__D3DDevice_ClearF) {
  ppc::ArgReader args(ctx, base);
  FrameCommand command;
  command.kind = CommandKind::kClear;
  command.device = args.u32();
  command.flags = args.u32();
  args.u32(), args.u32();
  const uint32_t colour = args.u32();
  command.stencil = args.u32();
  command.depth = args.f32();
  for (uint32_t i = 0; i < 4 && colour != 0; ++i) command.colour[i] = LoadF32(base, colour + 4 * i);
  for (uint32_t i = 0; i < kRenderTargetCount; ++i)
    command.render_targets[i] = LoadU32(base, command.device + RenderTarget(i));
  command.depth_stencil = kDepthStencil.Load(base, DeviceRef(command.device));
  Record(std::move(command));
}

// Resolve of a render target into a texture: (device, flags, source rectangle or 0, texture,
// point or 0, ...). Recorded in the frame.
PPC_FUNC_IMPL(__imp__sub_82387920) {
  FrameCommand command;
  command.kind = CommandKind::kResolve;
  command.device = ctx.r3.u32;
  command.flags = ctx.r4.u32;
  command.destination = ctx.r6.u32;
  for (uint32_t i = 0; i < kRenderTargetCount; ++i)
    command.render_targets[i] = LoadU32(base, command.device + RenderTarget(i));
  command.depth_stencil = kDepthStencil.Load(base, DeviceRef(command.device));
  Record(std::move(command));
}

// (device, flags, tile count, tile table, ...) starts a tiled pass.
PPC_FUNC_IMPL(__imp__D3DDevice_BeginTiling) {
  const DeviceRef dev(ctx.r3.u32);
  kTiling.Store(base, dev, 1);
  kTileCount.Store(base, dev, ctx.r5.u32);
  kTileTable.Store(base, dev, ctx.r6.u32);
  kTileMask.Store(base, dev, 0);
}

// (device, flags, 0, destination texture or 0, ...) ends the tiled pass; a destination texture
// takes a resolve of the result.
PPC_FUNC_IMPL(__imp__D3DDevice_EndTiling) {
  const DeviceRef dev(ctx.r3.u32);
  kTiling.Store(base, dev, 0);
  kTileMask.Store(base, dev, 0);
  if (ctx.r6.u32 != 0) {
    FrameCommand command;
    command.kind = CommandKind::kResolve;
    command.device = ctx.r3.u32;
    command.flags = ctx.r4.u32;
    command.destination = ctx.r6.u32;
    Record(std::move(command));
  }
}

// Selects the tiles that following commands apply to (r4 = mask; 0 ends the selection).
PPC_FUNC_IMPL(__imp__sub_82383588) { kTileMask.Store(base, DeviceRef(ctx.r3.u32), ctx.r4.u32); }

// One register setting: kept in the device (there is no command ring to write it into).
PPC_FUNC_IMPL(__imp__sub_8237AAB0) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + kLastRegister, ctx.r4.u32);
  StoreU32(base, device + kLastRegister + 4, ctx.r5.u32);
  StoreU32(base, device + kLastRegister + 8, ctx.r6.u32);
}

// The step before a swap: nothing to send without a command ring.
PPC_FUNC_IMPL(__imp__sub_823889E8) {}

// (device, front-buffer texture, 0) presents the frame at the device's frame size through the
// graphics system, and ends the frame's command list. r3 = 0.
PPC_FUNC_IMPL(__imp__D3DDevice_Swap) {
  const DeviceRef dev(ctx.r3.u32);
  kFrontBuffer.Store(base, dev, ctx.r4.u32);
  kSwapCount.Store(base, dev, kSwapCount.Load(base, dev) + 1);
  EndFrame();
  if (rex::system::IGraphicsSystem* graphics = GraphicsSystem())
    graphics->PresentGuestFrame(kFrameWidth.Load(base, dev), kFrameHeight.Load(base, dev));
  ctx.r3.u64 = 0;
}

// The command ring's waits and kick-offs: there is no ring, so nothing is waited for.
PPC_FUNC_IMPL(__imp__D3D_KickOff) {}
PPC_FUNC_IMPL(__imp__D3D_BlockOnPrimaryRange) {}
PPC_FUNC_IMPL(__imp__D3D_BlockOnFence) {}
PPC_FUNC_IMPL(__imp__sub_82381920) {}
PPC_FUNC_IMPL(__imp__sub_82382200) {}
PPC_FUNC_IMPL(__imp__sub_82382578) {}
PPC_FUNC_IMPL(__imp__sub_82382710) {}
PPC_FUNC_IMPL(__imp__sub_8238AC88) {}
PPC_FUNC_IMPL(__imp__sub_8238B0F0) {}
PPC_FUNC_IMPL(__imp__sub_8238CD28) {}
