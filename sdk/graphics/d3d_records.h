// The graphics runtime's records in guest memory, as the game's drawing code, the presentation
// code and the port's hooks read and write them. Guest words are big-endian.
//
// The device is known by fragments: the words the game reads or writes itself sit at fixed
// offsets (constant shadows and their dirty masks, state words, the state setter slots, the
// frame size, the scissor rectangle); the runtime keeps the rest of its state in its own area
// from +0x5000. The objects (buffers, textures, surfaces, queries, shaders, declarations) are
// the runtime's own records, laid out so that the words the game reads are where it reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace d3d {

// ---- The device ----------------------------------------------------------------------------

struct Device;
using DeviceRef = rex::GuestRef<Device>;
template <typename T>
using DeviceField = rex::Field<Device, T>;

// Shader constant shadows: register n of a bank is four big-endian floats at bank + 16n. A
// changed register sets bit 63 - n/4 of its bank's dirty mask; the next draw takes the changed
// groups of four registers and clears the mask.
constexpr uint32_t kConstantRegisters = 256;
constexpr uint32_t kVertexConstants = 1920;
constexpr uint32_t kPixelConstants = 6016;
constexpr DeviceField<uint64_t> kVertexConstantsDirty{16};
constexpr DeviceField<uint64_t> kPixelConstantsDirty{24};
constexpr uint32_t VertexConstant(uint32_t n) { return kVertexConstants + 16 * n; }
constexpr uint32_t PixelConstant(uint32_t n) { return kPixelConstants + 16 * n; }
constexpr uint64_t ConstantDirtyBit(uint32_t n) { return uint64_t(1) << (63 - n / 4); }

// GPU state words: word s at +11640 + 4s; writing one sets bit 0x1000000000 >> s of the
// changed-word mask and bit 0x20 of the changed-group mask (both 64-bit).
constexpr uint32_t kStateWords = 11640;
constexpr uint32_t kStateWordCount = 37;  // the bits of 0x1000000000 >> s
constexpr DeviceField<uint64_t> kStateWordsDirty{40};
constexpr DeviceField<uint64_t> kStateGroupsDirty{48};
constexpr uint64_t kStateGroupBit = 0x20;
constexpr uint32_t StateWord(uint32_t s) { return kStateWords + 4 * s; }

// State setter slots: the word at +o holds the guest address of a setter that the game calls
// with (device, value) for a render state (o from 96 to 480) or (device, sampler, value) for a
// sampler state (o from 484 to 512). The game reads the slot afresh for every call.
constexpr uint32_t kFirstRenderStateSlot = 96;
constexpr uint32_t kLastRenderStateSlot = 480;
constexpr uint32_t kFirstSamplerStateSlot = 484;
constexpr uint32_t kLastSamplerStateSlot = 512;
constexpr uint32_t kRenderStateSlots = (kLastRenderStateSlot - kFirstRenderStateSlot) / 4 + 1;
constexpr uint32_t kSamplerStateSlots = (kLastSamplerStateSlot - kFirstSamplerStateSlot) / 4 + 1;
constexpr uint32_t kSamplers = 32;

// The frame size the presentation reads: width, height (from the present parameters), and the
// second place it looks when either is 0.
constexpr DeviceField<uint32_t> kFrameWidth{0x3060};
constexpr DeviceField<uint32_t> kFrameHeight{0x3064};
constexpr DeviceField<uint32_t> kFallbackFrameWidth{0x4DFC};
constexpr DeviceField<uint32_t> kFallbackFrameHeight{0x4E00};

// The scissor rectangle: left, top, right, bottom (32-bit integers).
constexpr uint32_t kScissorRect = 0x3220;

// The runtime's own area.
constexpr uint32_t kRenderTargetCount = 4;
constexpr uint32_t kStreamCount = 16;
constexpr uint32_t kTextureSlots = 32;
constexpr uint32_t kRenderTargets = 0x5000;  // four words
constexpr DeviceField<uint32_t> kDepthStencil{0x5010};
constexpr uint32_t kViewport = 0x5014;               // x, y, width, height (32-bit), two floats
constexpr DeviceField<uint32_t> kTiling{0x502C};     // 1 inside a tiled pass
constexpr DeviceField<uint32_t> kTileMask{0x5030};   // the tiles following commands apply to
constexpr DeviceField<uint32_t> kTileCount{0x5034};  // of the tiled pass
constexpr DeviceField<uint32_t> kTileTable{0x5038};  // address of its rectangles
constexpr DeviceField<uint32_t> kPresentParameters{0x503C};
constexpr DeviceField<uint32_t> kFrontBuffer{0x5040};  // texture of the last swap
constexpr DeviceField<uint32_t> kSwapCount{0x5044};
constexpr uint32_t kLastRegister = 0x5048;  // three words of the last register setting
constexpr DeviceField<uint32_t> kVertexShader{0x5054};
constexpr DeviceField<uint32_t> kPixelShader{0x5058};
constexpr DeviceField<uint32_t> kVertexDeclaration{0x505C};
constexpr DeviceField<uint32_t> kIndexBuffer{0x5060};
constexpr DeviceField<uint32_t> kStagingAddress{0x5064};  // vertex staging block and its size
constexpr DeviceField<uint32_t> kStagingCapacity{0x5068};
constexpr DeviceField<uint32_t> kStagedPrimitive{0x506C};  // the staged draw, all 0 when none
constexpr DeviceField<uint32_t> kStagedCount{0x5070};
constexpr DeviceField<uint32_t> kStagedStride{0x5074};
constexpr DeviceField<uint32_t> kStagedVertices{0x5078};
constexpr uint32_t kStreams = 0x5080;  // {buffer, offset, stride} per stream
constexpr uint32_t kStreamSize = 12;
constexpr uint32_t kTextures = kStreams + kStreamCount * kStreamSize;
constexpr uint32_t kRenderStateValues = kTextures + 4 * kTextureSlots;  // one word per slot
constexpr uint32_t kSamplerStateValues = kRenderStateValues + 4 * kRenderStateSlots;
constexpr uint32_t kDeviceSize =
    (kSamplerStateValues + 4 * kSamplerStateSlots * kSamplers + 0xFF) & ~0xFFu;

constexpr uint32_t RenderTarget(uint32_t index) { return kRenderTargets + 4 * index; }
constexpr uint32_t Stream(uint32_t stream) { return kStreams + kStreamSize * stream; }
constexpr uint32_t TextureSlot(uint32_t slot) { return kTextures + 4 * slot; }
// Where a setter slot keeps its value: per slot for render states, per sampler and slot for
// sampler states.
constexpr uint32_t RenderStateValue(uint32_t slot_offset) {
  return kRenderStateValues + (slot_offset - kFirstRenderStateSlot);
}
constexpr uint32_t SamplerStateValue(uint32_t sampler, uint32_t slot_offset) {
  return kSamplerStateValues + 4 * kSamplerStateSlots * sampler +
         (slot_offset - kFirstSamplerStateSlot);
}

static_assert(PixelConstant(kConstantRegisters) <= kStateWords);
static_assert(StateWord(kStateWordCount) <= 0x3060);
static_assert(kRenderTargets >= 0x4E04);
static_assert(kLastSamplerStateSlot + 4 <= kVertexConstants);

// ---- Objects -------------------------------------------------------------------------------

// Word +0 of every object: the runtime's tag, its kind in the low four bits, whether the runtime
// allocated it (and frees it at the last release), and for index buffers bit 31 for 32-bit
// indices. Headers the game loads from its data files carry their own word there; without the
// tag they are taken for buffer headers.
enum class ObjectKind : uint32_t {
  kUnknown = 0,
  kVertexBuffer = 1,
  kIndexBuffer = 2,
  kTexture = 3,
  kSurface = 4,
  kQuery = 5,
  kVertexShader = 6,
  kPixelShader = 7,
  kVertexDeclaration = 8,
};
constexpr uint32_t kKindMask = 0xF;
constexpr uint32_t kObjectTag = 0x0D3D0000;
constexpr uint32_t kTagMask = 0x0FFF0000;
constexpr uint32_t CommonWord(ObjectKind kind) { return kObjectTag | static_cast<uint32_t>(kind); }
constexpr uint32_t kOwnedByRuntime = 0x10;
constexpr uint32_t kIndex32 = 0x80000000;

// A vertex or index buffer header (20 bytes: the game keeps such headers 20 bytes apart). Word
// +12 is the data's guest address, its low two bits flags the game may keep there.
struct BufferHeader {
  rex::be<uint32_t> common;
  rex::be<uint32_t> references;
  rex::be<uint32_t> fence;
  rex::be<uint32_t> data;
  rex::be<uint32_t> length;
};
static_assert(sizeof(BufferHeader) == 20);
static_assert(offsetof(BufferHeader, data) == 12);
constexpr uint32_t kBufferAddressMask = ~3u;

// A texture (40 bytes, so that it fits the game's texture records, which hold one at +52 with
// their own words from +92). +20 is the address of the texel data, +36 the resolve-mark word
// (bits 9 and 10 both set: a depth-resolve destination). Texels are stored linearly, four bytes
// per texel whatever the format, level after level, each row `pitch` bytes.
struct TextureHeader {
  rex::be<uint32_t> common;
  rex::be<uint32_t> references;
  rex::be<uint32_t> fence;
  rex::be<uint32_t> width;
  rex::be<uint32_t> height;
  rex::be<uint32_t> base;
  rex::be<uint32_t> format;
  rex::be<uint32_t> levels;
  rex::be<uint32_t> pitch;
  rex::be<uint32_t> resolve_mark;
};
static_assert(sizeof(TextureHeader) == 40);
static_assert(offsetof(TextureHeader, base) == 20 && offsetof(TextureHeader, resolve_mark) == 36);
constexpr uint32_t kDepthResolveMark = 0x600;

// A surface: a render target or depth-stencil surface placed in frame-buffer memory, or a view
// of one level of a texture. +24 packs the size (width - 1 in bits 0-12, height - 1 in bits
// 13-25); +0x28 is the size in bytes it takes of frame-buffer memory.
struct Surface {
  rex::be<uint32_t> common;
  rex::be<uint32_t> references;
  rex::be<uint32_t> fence;
  rex::be<uint32_t> width;
  rex::be<uint32_t> height;
  rex::be<uint32_t> format;
  rex::be<uint32_t> packed_size;
  rex::be<uint32_t> multisample;
  rex::be<uint32_t> edram_offset;  // in 5120-byte units
  rex::be<uint32_t> bits;          // texels of a texture level's surface, else 0
  rex::be<uint32_t> edram_bytes;
  rex::be<uint32_t> pitch;
};
static_assert(sizeof(Surface) == 48);
static_assert(offsetof(Surface, packed_size) == 24 && offsetof(Surface, edram_bytes) == 0x28);
constexpr rex::Field<Surface, uint32_t> kSurfaceEdramBytes{0x28};
constexpr uint32_t PackSurfaceSize(uint32_t width, uint32_t height) {
  return ((width - 1) & 0x1FFF) | (((height - 1) & 0x1FFF) << 13);
}

// A visibility query: the data it answers is 16 bytes, the pixel count at +12.
struct Query {
  rex::be<uint32_t> common;
  rex::be<uint32_t> references;
  rex::be<uint32_t> fence;
  rex::be<uint32_t> type;
  rex::be<uint32_t> state;  // QueryState
};
static_assert(sizeof(Query) == 20);
enum class QueryState : uint32_t { kCreated = 0, kBegun = 1, kEnded = 2 };
constexpr uint32_t kQueryDataSize = 16;
constexpr uint32_t kQueryPixelCount = 12;

// A shader or a vertex declaration, kept by the address of what it was made from (microcode or
// element list), which lies in the game's data and stays.
struct ShaderObject {
  rex::be<uint32_t> common;
  rex::be<uint32_t> references;
  rex::be<uint32_t> fence;
  rex::be<uint32_t> source;
};
static_assert(sizeof(ShaderObject) == 16);

// The description of a texture level (32 bytes; its height at +28).
struct LevelDescription {
  rex::be<uint32_t> format;
  rex::be<uint32_t> kind;
  rex::be<uint32_t> usage;
  rex::be<uint32_t> pool;
  rex::be<uint32_t> multisample;
  rex::be<uint32_t> pitch;
  rex::be<uint32_t> width;
  rex::be<uint32_t> height;
};
static_assert(sizeof(LevelDescription) == 32 && offsetof(LevelDescription, height) == 28);

// The lock record a texture or surface lock fills: row pitch, texel address.
struct LockedRect {
  rex::be<uint32_t> pitch;
  rex::be<uint32_t> bits;
};

}  // namespace d3d
