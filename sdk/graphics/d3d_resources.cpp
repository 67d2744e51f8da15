// The runtime's objects: vertex and index buffers with their locks, textures and their levels,
// placed surfaces, shaders and vertex declarations, queries, and their release. The data of a
// buffer or texture lies in guest memory and stays as the game writes it (big-endian); an
// object the runtime made holds its data in the same block, after the header.
#include <algorithm>
#include <utility>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_internal.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace d3d;
using namespace d3d_runtime;

MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_CreateTexture)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_CreateVertexBuffer)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_CreateIndexBuffer)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_CreateVertexDeclaration)

namespace {

constexpr uint32_t kBufferDataOffset = 32;     // a made buffer's data, after its header
constexpr uint32_t kTextureDataOffset = 4096;  // a made texture's texels, page-aligned
constexpr uint32_t kBytesPerTexel = 4;
// The largest side a texture's packed size can hold (13 bits of side - 1).
constexpr uint32_t kMaxTextureSide = 8192;

std::atomic<bool> g_warned_lock{false}, g_warned_level{false}, g_warned_query{false};

ObjectKind KindOf(const uint8_t* base, uint32_t object) {
  const uint32_t common = LoadU32(base, object);
  return (common & kTagMask) == kObjectTag ? static_cast<ObjectKind>(common & kKindMask)
                                           : ObjectKind::kUnknown;
}

// The texture's layout: levels (0 asks for the whole chain down to 1 by 1) and slices.
struct TextureLayout {
  uint32_t width, height, levels, slices;
  uint32_t LevelWidth(uint32_t level) const { return std::max(1u, width >> level); }
  uint32_t LevelHeight(uint32_t level) const { return std::max(1u, height >> level); }
  uint32_t LevelPitch(uint32_t level) const { return LevelWidth(level) * kBytesPerTexel; }
  uint64_t LevelBytes(uint32_t level) const {
    return uint64_t(LevelPitch(level)) * LevelHeight(level);
  }
  uint64_t LevelOffset(uint32_t level) const {
    uint64_t offset = 0;
    for (uint32_t l = 0; l < level; ++l) offset += LevelBytes(l);
    return offset;
  }
  uint64_t SliceBytes() const { return LevelOffset(levels); }
  uint64_t Bytes() const { return SliceBytes() * slices; }
};

uint32_t ChainLength(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while ((width >> levels) != 0 || (height >> levels) != 0) ++levels;
  return levels;
}

TextureLayout MakeLayout(uint32_t width, uint32_t height, uint32_t levels, uint32_t slices) {
  width = std::max(1u, width);
  height = std::max(1u, height);
  const uint32_t chain = ChainLength(width, height);
  return {width, height, levels == 0 || levels > chain ? chain : levels, std::max(1u, slices)};
}

// The texture's levels word keeps the level count in its low half and the slices in its high.
TextureLayout LayoutOf(const uint8_t* base, uint32_t texture) {
  const TextureHeader& t = *GuestRef<TextureHeader>(texture).get(const_cast<uint8_t*>(base));
  const uint32_t levels = t.levels;
  return MakeLayout(t.width, t.height, levels & 0xFFFF, levels >> 16);
}

void FillTexture(uint8_t* base, uint32_t texture, uint32_t common, const TextureLayout& layout,
                 uint32_t format, uint32_t data) {
  TextureHeader& t = *GuestRef<TextureHeader>(texture).get(base);
  t.common = common;
  t.references = 1;
  t.fence = 0;
  t.width = layout.width;
  t.height = layout.height;
  t.base = data;
  t.format = format;
  t.levels = layout.levels | (layout.slices << 16);
  t.pitch = layout.LevelPitch(0);
  t.resolve_mark = 0;
}

// A buffer of `length` bytes with its data after the header; 0 when it cannot be made.
uint32_t NewBuffer(uint8_t* base, ObjectKind kind, uint32_t length, uint32_t flags) {
  if (length == 0 || length > 0xFFFFFFFFu - kBufferDataOffset) return 0;
  const uint32_t buffer = NewObject(base, kBufferDataOffset + length, kind, 32);
  if (buffer == 0) {
    GetLogger("gpu")->error("graphics: no memory for a buffer of {} bytes", length);
    return 0;
  }
  BufferHeader& b = *GuestRef<BufferHeader>(buffer).get(base);
  b.common = b.common | flags;
  b.data = buffer + kBufferDataOffset;
  b.length = length;
  return buffer;
}

// (buffer, byte offset, length or 0 for the rest, flags) r3 = the data's address from the
// offset; 0 when the range lies outside the buffer.
void LockBuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = ctx.r3.u32, offset = ctx.r4.u32, length = ctx.r5.u32;
  if (buffer == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t size = GuestRef<BufferHeader>(buffer).get(base)->length;
  if (size != 0 && (offset > size || length > size - offset)) {
    WarnOnce(g_warned_lock, "graphics: a buffer lock past its end (offset {}) is refused", offset);
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = BufferData(base, buffer) + offset;
}

uint32_t NewShaderObject(uint8_t* base, ObjectKind kind, uint32_t source) {
  const uint32_t object = NewObject(base, sizeof(ShaderObject), kind);
  if (object != 0) StoreU32(base, object + offsetof(ShaderObject, source), source);
  return object;
}

// The address of the texels of one slice and level of a texture.
uint32_t LevelBits(const uint8_t* base, uint32_t texture, uint32_t slice, uint32_t level) {
  const TextureLayout layout = LayoutOf(base, texture);
  const uint32_t data = LoadU32(base, texture + offsetof(TextureHeader, base));
  return data + static_cast<uint32_t>(layout.SliceBytes() * slice + layout.LevelOffset(level));
}

bool ValidLevel(const uint8_t* base, uint32_t texture, uint32_t slice, uint32_t level) {
  if (texture == 0 || KindOf(base, texture) != ObjectKind::kTexture) return false;
  const TextureLayout layout = LayoutOf(base, texture);
  if (level < layout.levels && slice < layout.slices) return true;
  WarnOnce(g_warned_level, "graphics: texture level {} does not exist", level);
  return false;
}

}  // namespace

// Texture creation (no device): width, height, depth (slices), levels, usage, format, pool,
// kind. r3 = the texture, 0 when there is no memory.
PPC_FUNC_IMPL(__imp__D3DDevice_CreateTexture) {
  ppc::ArgReader args(ctx, base);
  const uint32_t width = args.u32(), height = args.u32(), depth = args.u32(), levels = args.u32();
  args.u32();
  const uint32_t format = args.u32();
  if (width > kMaxTextureSide || height > kMaxTextureSide || depth > kMaxTextureSide) {
    GetLogger("gpu")->error("graphics: a {}x{}x{} texture is too large", width, height, depth);
    ctx.r3.u64 = 0;
    return;
  }
  const TextureLayout layout = MakeLayout(width, height, levels, depth);
  const uint64_t bytes = kTextureDataOffset + layout.Bytes();
  const uint32_t texture =
      bytes <= 0xFFFFFFFFull
          ? NewObject(base, static_cast<uint32_t>(bytes), ObjectKind::kTexture, kTextureDataOffset)
          : 0;
  if (texture == 0) {
    GetLogger("gpu")->error("graphics: no memory for a {}x{} texture", width, height);
    ctx.r3.u64 = 0;
    return;
  }
  FillTexture(base, texture, CommonWord(ObjectKind::kTexture) | kOwnedByRuntime, layout, format,
              texture + kTextureDataOffset);
  ctx.r3.u64 = texture;
}

// (length, usage, pool) r3 = the vertex buffer, 0 on failure.
PPC_FUNC_IMPL(__imp__D3DDevice_CreateVertexBuffer) {
  ctx.r3.u64 = NewBuffer(base, ObjectKind::kVertexBuffer, ctx.r3.u32, 0);
}

// (length, usage, index format 0 = 16-bit or 1 = 32-bit, pool) r3 = the index buffer.
PPC_FUNC_IMPL(__imp__D3DDevice_CreateIndexBuffer) {
  ctx.r3.u64 =
      NewBuffer(base, ObjectKind::kIndexBuffer, ctx.r3.u32, ctx.r5.u32 == 1 ? kIndex32 : 0);
}

// Vertex declaration from the element list at r3, kept by its address.
PPC_FUNC_IMPL(__imp__D3DDevice_CreateVertexDeclaration) {
  ctx.r3.u64 = NewShaderObject(base, ObjectKind::kVertexDeclaration, ctx.r3.u32);
}

// Shaders from the microcode at r3, kept by its address: vertex, then pixel.
PPC_FUNC_IMPL(__imp__sub_8237AC50) {
  ctx.r3.u64 = NewShaderObject(base, ObjectKind::kVertexShader, ctx.r3.u32);
}
PPC_FUNC_IMPL(__imp__sub_8237AB60) {
  ctx.r3.u64 = NewShaderObject(base, ObjectKind::kPixelShader, ctx.r3.u32);
}

// Buffer locks (vertex, index) and unlocks: the data stays where the game writes it.
PPC_FUNC_IMPL(__imp__sub_82384580) { LockBuffer(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_823846B0) { LockBuffer(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_823845F0) {}
PPC_FUNC_IMPL(__imp__sub_82384718) {}

// A GPU buffer header: (length, usage, format, pool, header). Writes a vertex buffer header of
// that length with no data yet (20 bytes).
PPC_FUNC_IMPL(__imp__sub_82398E80) {
  ppc::ArgReader args(ctx, base);
  const uint32_t length = args.u32();
  args.u32(), args.u32(), args.u32();
  const uint32_t header = args.u32();
  BufferHeader& b = *GuestRef<BufferHeader>(header).get(base);
  b.common = CommonWord(ObjectKind::kVertexBuffer);
  b.references = 1;
  b.fence = 0;
  b.data = 0;
  b.length = length;
}

// Points a resource header at its data: (header, data address). Adds the address into the
// texel address of a texture, and into the data word +12 of every other header (buffers, whose
// flag bits stay).
PPC_FUNC_IMPL(__imp__sub_823991C0) {
  const uint32_t header = ctx.r3.u32, data = ctx.r4.u32;
  const uint32_t word = KindOf(base, header) == ObjectKind::kTexture
                            ? header + offsetof(TextureHeader, base)
                            : header + offsetof(BufferHeader, data);
  StoreU32(base, word, LoadU32(base, word) + data);
}

// Fills a texture header over memory the caller owns: (width, height, levels, usage, format,
// pool, base offset, mip offset, pitch, header, address for the base size, address for the
// mip size). r3 = the size of the texel data; the texels go where a later sub_823991C0 points.
PPC_FUNC_IMPL(__imp__sub_823990E8) {
  ppc::ArgReader args(ctx, base);
  const uint32_t width = args.u32(), height = args.u32(), levels = args.u32();
  args.u32();
  const uint32_t format = args.u32();
  args.u32();
  const uint32_t base_offset = args.u32();
  args.u32(), args.u32();
  const uint32_t header = args.u32(), base_size = args.u32(), mip_size = args.u32();
  if (width > kMaxTextureSide || height > kMaxTextureSide) {
    GetLogger("gpu")->error("graphics: a {}x{} texture header is too large", width, height);
    ctx.r3.u64 = 0;
    return;
  }
  const TextureLayout layout = MakeLayout(width, height, levels, 1);
  const uint64_t bytes = layout.Bytes();
  if (header != 0)
    FillTexture(base, header, CommonWord(ObjectKind::kTexture), layout, format, base_offset);
  if (base_size != 0) StoreU32(base, base_size, static_cast<uint32_t>(layout.LevelBytes(0)));
  if (mip_size != 0) StoreU32(base, mip_size, static_cast<uint32_t>(bytes - layout.LevelBytes(0)));
  ctx.r3.u64 = static_cast<uint32_t>(bytes);
}

// Describes a texture level: (texture, level, description). r3 = 0, or a failure code when the
// level does not exist.
PPC_FUNC_IMPL(__imp__sub_8237FDB8) {
  const uint32_t texture = ctx.r3.u32, level = ctx.r4.u32, out = ctx.r5.u32;
  if (!ValidLevel(base, texture, 0, level) || out == 0) {
    ctx.r3.u64 = 0x80004005;
    return;
  }
  const TextureLayout layout = LayoutOf(base, texture);
  const TextureHeader& t = *GuestRef<TextureHeader>(texture).get(base);
  LevelDescription& d = *GuestRef<LevelDescription>(out).get(base);
  d.format = t.format;
  d.kind = static_cast<uint32_t>(ObjectKind::kTexture);
  d.usage = 0;
  d.pool = 0;
  d.multisample = 0;
  d.pitch = layout.LevelPitch(level);
  d.width = layout.LevelWidth(level);
  d.height = layout.LevelHeight(level);
  ctx.r3.u64 = 0;
}

// Locks a texture level: (texture, level, lock record, rectangle or 0, flags). The record gets
// the row pitch and the address of the texels (of the rectangle's top-left corner). r3 = 0, or
// a failure code when the level does not exist.
PPC_FUNC_IMPL(__imp__sub_8237FCF0) {
  const uint32_t texture = ctx.r3.u32, level = ctx.r4.u32, out = ctx.r5.u32, rect = ctx.r6.u32;
  if (!ValidLevel(base, texture, 0, level) || out == 0) {
    ctx.r3.u64 = 0x80004005;
    return;
  }
  const uint32_t pitch = LayoutOf(base, texture).LevelPitch(level);
  uint32_t bits = LevelBits(base, texture, 0, level);
  if (rect != 0) bits += LoadU32(base, rect + 4) * pitch + LoadU32(base, rect) * kBytesPerTexel;
  LockedRect& lock = *GuestRef<LockedRect>(out).get(base);
  lock.pitch = pitch;
  lock.bits = bits;
  ctx.r3.u64 = 0;
}

// Texture level and surface unlocks: nothing to write back.
PPC_FUNC_IMPL(__imp__sub_8237E3A8) {}
PPC_FUNC_IMPL(__imp__sub_8237E3D0) {}

// The surface of one slice and level of a texture: (texture, slice, level). r3 = the surface,
// with a reference for the caller; 0 when the level does not exist.
PPC_FUNC_IMPL(__imp__sub_8237FD08) {
  const uint32_t texture = ctx.r3.u32, slice = ctx.r4.u32, level = ctx.r5.u32;
  if (!ValidLevel(base, texture, slice, level)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t surface = NewObject(base, sizeof(Surface), ObjectKind::kSurface);
  if (surface != 0) {
    const TextureLayout layout = LayoutOf(base, texture);
    Surface& s = *GuestRef<Surface>(surface).get(base);
    s.width = layout.LevelWidth(level);
    s.height = layout.LevelHeight(level);
    s.format = LoadU32(base, texture + offsetof(TextureHeader, format));
    s.packed_size = PackSurfaceSize(s.width, s.height);
    s.bits = LevelBits(base, texture, slice, level);
    s.pitch = layout.LevelPitch(level);
  }
  ctx.r3.u64 = surface;
}

// Locks a surface whole: (surface, lock record, rectangle or 0, flags). r3 = 0, or a failure
// code for a surface without texels in guest memory (one placed in frame-buffer memory).
PPC_FUNC_IMPL(__imp__sub_823802F8) {
  const uint32_t surface = ctx.r3.u32, out = ctx.r4.u32;
  if (surface == 0 || out == 0 || KindOf(base, surface) != ObjectKind::kSurface ||
      LoadU32(base, surface + offsetof(Surface, bits)) == 0) {
    WarnOnce(g_warned_lock, "graphics: surface {:08X} has no texels to lock", surface);
    ctx.r3.u64 = 0x80004005;
    return;
  }
  const Surface& s = *GuestRef<Surface>(surface).get(base);
  LockedRect& lock = *GuestRef<LockedRect>(out).get(base);
  lock.pitch = s.pitch;
  lock.bits = s.bits;
  ctx.r3.u64 = 0;
}

// Placed surface creation (no device): width, height, format, multisample type, placement
// record whose first word is the surface's place in frame-buffer memory (5120-byte units).
// r3 = the surface; its word +0x28 is its size in bytes of frame-buffer memory.
PPC_FUNC_IMPL(__imp__sub_8237FF98) {
  ppc::ArgReader args(ctx, base);
  const uint32_t width = args.u32(), height = args.u32(), format = args.u32();
  const uint32_t multisample = args.u32(), placement = args.u32();
  const uint32_t surface = NewObject(base, sizeof(Surface), ObjectKind::kSurface);
  if (surface == 0) {
    GetLogger("gpu")->error("graphics: no memory for a {}x{} surface", width, height);
    ctx.r3.u64 = 0;
    return;
  }
  Surface& s = *GuestRef<Surface>(surface).get(base);
  s.width = width;
  s.height = height;
  s.format = format;
  s.packed_size = PackSurfaceSize(width, height);
  s.multisample = multisample;
  s.edram_offset = placement != 0 ? LoadU32(base, placement) : 0;
  s.edram_bytes = SurfaceEdramBytes(width, height, multisample);
  ctx.r3.u64 = surface;
}

// Releases a reference to an object (r3); the last one frees an object the runtime made.
PPC_FUNC_IMPL(__imp__sub_823843E8) {
  const uint32_t object = ctx.r3.u32;
  ctx.r3.u64 = 0;
  if (object == 0) return;
  const uint32_t references = LoadU32(base, object + 4);
  if (references > 1) {
    StoreU32(base, object + 4, references - 1);
    ctx.r3.u64 = references - 1;
    return;
  }
  StoreU32(base, object + 4, 0);
  const uint32_t common = LoadU32(base, object);
  if ((common & kTagMask) == kObjectTag && (common & kOwnedByRuntime) != 0) Free(object);
}

// Query release: the same.
PPC_FUNC_IMPL(__imp__sub_82384BE0) { __imp__sub_823843E8(ctx, base); }

// Whether the GPU still uses a resource (r3): never, as nothing runs on a GPU.
PPC_FUNC_IMPL(__imp__sub_82382FB8) { ctx.r3.u64 = 0; }

// Query creation: (device, type, count) r3 = the query.
PPC_FUNC_IMPL(__imp__sub_82384AF0) {
  const uint32_t query = NewObject(base, sizeof(Query), ObjectKind::kQuery);
  if (query != 0) StoreU32(base, query + offsetof(Query, type), ctx.r4.u32);
  ctx.r3.u64 = query;
}

// Query issue: (query, 2 begin or 1 end).
PPC_FUNC_IMPL(__imp__sub_82384D28) {
  const uint32_t query = ctx.r3.u32;
  if (query == 0) return;
  const QueryState state = ctx.r4.u32 == 2 ? QueryState::kBegun : QueryState::kEnded;
  StoreU32(base, query + offsetof(Query, state), static_cast<uint32_t>(state));
}

// Query data: (query, buffer, size, flags). r3 = 0 with the 16 bytes written once the query has
// ended, 1 before; nothing is drawn, so the pixel count at +12 is 0. A buffer smaller than 16
// bytes is refused with a failure code.
PPC_FUNC_IMPL(__imp__sub_82384ED0) {
  const uint32_t query = ctx.r3.u32, buffer = ctx.r4.u32, size = ctx.r5.u32;
  if (query == 0 || buffer == 0 || size < kQueryDataSize) {
    WarnOnce(g_warned_query, "graphics: query data needs 16 bytes (given {})", size);
    ctx.r3.u64 = 0x80004005;
    return;
  }
  if (LoadU32(base, query + offsetof(Query, state)) != static_cast<uint32_t>(QueryState::kEnded)) {
    ctx.r3.u64 = 1;
    return;
  }
  for (uint32_t i = 0; i < kQueryDataSize; i += 4) StoreU32(base, buffer + i, 0);
  StoreU32(base, buffer + kQueryPixelCount, 0);
  ctx.r3.u64 = 0;
}
