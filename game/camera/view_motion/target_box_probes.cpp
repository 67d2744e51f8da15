// Contact probes of another world object against the viewport target's box placed at a
// behaviour's frame, and the push of the behaviour's vector on a hit.
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct ProbeBehaviour;
template <typename T>
using ProbeField = Field<ProbeBehaviour, T>;
constexpr ProbeField<MachineRef> kProbeOwner{4};
constexpr uint32_t kProbeFrame = 32;
constexpr uint32_t kPushedVector = 96;
constexpr ProbeField<uint32_t> kProbeTargetRecord{128};

// The other object: its frame, its box and its kind.
constexpr uint32_t kObjectFrame = 0, kObjectBox = 4, kObjectKind = 12;
// The target record's box and its own object.
constexpr uint32_t kTargetBox = 464, kTargetObject = 632;

constexpr uint32_t kPushStep = 0x8200ED80;
constexpr uint32_t kPushDirection = 0x8268E620;

void CopyBox(uint8_t* base, uint32_t to, uint32_t from) {
  Copy16(base, to, from);
  Copy16(base, to + 16, from + 16);
}

// The rigid inverse of the frame at `f`, its fourth column kept.
void InverseFrame(uint8_t* base, uint32_t f, uint32_t l) {
  float m[16];
  for (uint32_t i = 0; i < 16; ++i) m[i] = LoadF32(base, f + 4 * i);
  const float tx = m[12], ty = m[13], tz = m[14];
  const float rows[3][4] = {
      {m[0], m[4], m[8], m[3]}, {m[1], m[5], m[9], m[7]}, {m[2], m[6], m[10], m[11]}};
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 4; ++j) StoreF32(base, l + 16 * i + 4 * j, rows[i][j]);
  const float dx = tz * m[2] + (tx * m[0] + ty * m[1]);
  const float dy = tz * m[6] + (ty * m[5] + tx * m[4]);
  const float dz = tz * m[10] + (tx * m[8] + ty * m[9]);
  StoreF32(base, l + 48, -dx);
  StoreF32(base, l + 52, -dy);
  StoreF32(base, l + 56, -dz);
  StoreF32(base, l + 60, m[3]);
}

// The box test of `object` against the target's box at the behaviour's frame. Without a target,
// or while another behaviour is in charge, no test is made and the answer is no contact.
bool Probe(PPCContext& ctx, uint8_t* base, GuestRef<ProbeBehaviour> b, uint32_t object) {
  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t inverse = frame.local(0), object_box = frame.local(64),
                 target_box = frame.local(96), out_a = frame.local(128), out_b = frame.local(144);
  InverseFrame(base, b + kProbeFrame, inverse);
  CopyBox(base, object_box, LoadU32(base, object + kObjectBox));
  const MachineRef machine = kProbeOwner.Load(base, b);
  const uint32_t target = kHandOffPlayerRecord.Load(base, machine);
  if (kHandOffOwner.Load(base, machine) != b.address() || target == 0) return false;
  CopyBox(base, target_box, target + kTargetBox);
  return ppc::Call(ctx, base, sub_8226D860, object_box, LoadU32(base, object + kObjectFrame),
                   target_box, b + kProbeFrame, inverse, out_a, out_b)
      .boolean();
}
}  // namespace

// r3 = behaviour, r4 = other object: r3 = 1 when the object touches the target's box.
PPC_FUNC_IMPL(__imp__sub_822DBB78) {
  const GuestRef<ProbeBehaviour> b(ctx.r3.u32);
  ctx.r3.u64 = Probe(ctx, base, b, ctx.r4.u32) ? 1 : 0;
}

// r3 = behaviour, r4 = other object: an object of kind 0, 1, 2, 4 or 5 other than the target's
// own that touches the target's box pushes the behaviour's vector one step.
PPC_FUNC_IMPL(__imp__sub_822DA0F8) {
  const GuestRef<ProbeBehaviour> b(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  if (object == LoadU32(base, kProbeTargetRecord.Load(base, b) + kTargetObject)) return;
  const int8_t kind = static_cast<int8_t>(LoadU8(base, object + kObjectKind));
  if (kind < 0 || kind > 5 || kind == 3) return;
  if (!Probe(ctx, base, b, object)) return;
  const float step = LoadF32(base, kPushStep);
  const Vec3f p = LoadVec3(base, kPushDirection);
  const uint32_t v = b + kPushedVector;
  StoreF32(base, v, step * p.x + LoadF32(base, v));
  StoreF32(base, v + 4, step * p.y + LoadF32(base, v + 4));
  StoreF32(base, v + 8, LoadF32(base, v + 8) + step * p.z);
}
