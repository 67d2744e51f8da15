// How the Quillnet interface builds and sends a lobby request: the shared tag buffer and its
// field writers, structure descriptors, the own user record, the send, the request start and
// the status the requests hand back.
#pragma once

#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace services::lobby_request {

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// The generic completion: done, or failed with the mapped lobby error.
constexpr uint32_t kGenericCompletion = 0x8236E188;

// Own user record ("self" block) fields.
constexpr uint32_t kSelfPresence = 304;  // non-zero while the lobby lists the user
constexpr uint32_t kSelfPersona = 324;
constexpr uint32_t kSelfData = 480;  // the persona data text published with user-set requests

inline uint32_t TagBuffer(const uint8_t* base) { return rex::LoadU32(base, kSharedTagBuffer); }

// Empties a tag text.
inline void ClearTags(uint8_t* base, uint32_t text) { rex::StoreU8(base, text, 0); }

// Field writers on a tag text of `size` bytes (the shared buffer by default).
inline void AddText(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t value, uint32_t text = 0,
                    uint32_t size = kSharedTagBufferSize) {
  rex::ppc::Call(ctx, base, sub_82405FE0, text != 0 ? text : TagBuffer(base), size, key, value);
}
inline void AddNumber(PPCContext& ctx, uint8_t* base, uint32_t key, int32_t value,
                      uint32_t text = 0, uint32_t size = kSharedTagBufferSize) {
  rex::ppc::Call(ctx, base, sub_82403A90, text != 0 ? text : TagBuffer(base), size, key, value);
}
inline void AddFlags(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t flags) {
  rex::ppc::Call(ctx, base, sub_82403C98, TagBuffer(base), kSharedTagBufferSize, key, flags);
}

// A `StructureDescriptor`: class-table slots 0, 1 and 2 give, in this order, the byte size,
// the data block and the format text.
struct Structure {
  uint32_t size, data, format;
};
inline Structure Describe(PPCContext& ctx, uint8_t* base, uint32_t descriptor) {
  Structure s{};
  s.size = rex::ppc::CallVirtualSlot(ctx, base, descriptor, 0).u32() & 0xFF;
  s.data = rex::ppc::CallVirtualSlot(ctx, base, descriptor, 1).u32();
  s.format = rex::ppc::CallVirtualSlot(ctx, base, descriptor, 2).u32();
  return s;
}
// Writes the descriptor's structure as one field (the writer takes the data block, its size
// and then the format).
inline void AddStructure(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t descriptor,
                         uint32_t text = 0, uint32_t size = kSharedTagBufferSize) {
  const Structure s = Describe(ctx, base, descriptor);
  rex::ppc::Call(ctx, base, sub_82404AD0, text != 0 ? text : TagBuffer(base), size, key, s.data,
                 s.size, s.format);
}

// The own user record while logged in, else 0.
inline uint32_t Self(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  if (kManagerLoggedIn.Load(base, m) == 0) return 0;
  return rex::ppc::Call(ctx, base, sub_8240E778, kManagerLobby.Load(base, m), FourCC("self")).u32();
}

// Sends the shared tag buffer as a lobby command; completions get the interface as user word.
inline int32_t Send(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t command,
                    uint32_t completion, uint32_t text = 0) {
  return rex::ppc::Call(ctx, base, sub_8240E350, kManagerLobby.Load(base, m), command,
                        text != 0 ? text : TagBuffer(base), completion, m)
      .s32();
}

// A request starts: not done, not failed, no loss noted, no result, the default status text,
// busy.
inline void StartRequest(uint8_t* base, OnlineManagerRef m) {
  kManagerDone.Store(base, m, 0);
  kManagerFailed.Store(base, m, 0);
  kManagerLossPending.Store(base, m, 0);
  kManagerLobbyError.Store(base, m, 0);
  kManagerStatusText.Store(base, m, kDefaultStatusText);
  kManagerBusy.Store(base, m, 1);
}

// A request fails at once with a result of its own.
inline void FailRequest(uint8_t* base, OnlineManagerRef m, int32_t result) {
  kManagerFailed.Store(base, m, 1);
  kManagerBusy.Store(base, m, 0);
  kManagerLobbyError.Store(base, m, result);
}

// The interface's status word (class-table slot 3).
inline uint32_t Status(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerStatusChangedSlot).u32();
}

}  // namespace services::lobby_request
