// Contact probes of another world object against the viewport target's box placed at a
// behaviour's frame, and the push of the behaviour's vector on a hit.
#include <cmath>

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
// Only objects of kinds 0, 1, 2, 4 and 5 are probed.
bool ProbedKind(const uint8_t* base, uint32_t object) {
  const int8_t kind = static_cast<int8_t>(LoadU8(base, object + kObjectKind));
  return kind >= 0 && kind <= 5 && kind != 3;
}

// `frame_offset` places the behaviour's frame; `hit_point`, when not 0, receives the test's third
// output.
bool Probe(PPCContext& ctx, uint8_t* base, uint32_t b, uint32_t frame_offset, uint32_t object,
           uint32_t hit_point = 0) {
  ppc::GuestStackFrame frame(ctx, base, 176);
  const uint32_t inverse = frame.local(0), object_box = frame.local(64),
                 target_box = frame.local(96), out_a = frame.local(128), out_b = frame.local(144);
  InverseFrame(base, b + frame_offset, inverse);
  CopyBox(base, object_box, LoadU32(base, object + kObjectBox));
  const MachineRef machine = kProbeOwner.Load(base, GuestRef<ProbeBehaviour>(b));
  const uint32_t target = kHandOffPlayerRecord.Load(base, machine);
  if (kHandOffOwner.Load(base, machine) != b || target == 0) return false;
  CopyBox(base, target_box, target + kTargetBox);
  const uint32_t object_frame = LoadU32(base, object + kObjectFrame);
  if (hit_point == 0) {
    return ppc::Call(ctx, base, sub_8226D860, object_box, object_frame, target_box,
                     b + frame_offset, inverse, out_a, out_b)
        .boolean();
  }
  const bool hit = ppc::Call(ctx, base, sub_8226D860, object_box, object_frame, target_box,
                             b + frame_offset, inverse, out_a, out_b, frame.local(160))
                       .boolean();
  Copy16(base, hit_point, frame.local(160));
  return hit;
}
}  // namespace

// r3 = behaviour, r4 = other object: r3 = 1 when the object touches the target's box.
PPC_FUNC_IMPL(__imp__sub_822DBB78) {
  const GuestRef<ProbeBehaviour> b(ctx.r3.u32);
  ctx.r3.u64 = Probe(ctx, base, b.address(), kProbeFrame, ctx.r4.u32) ? 1 : 0;
}

// r3 = behaviour, r4 = other object: an object of kind 0, 1, 2, 4 or 5 other than the target's
// own that touches the target's box pushes the behaviour's vector one step.
PPC_FUNC_IMPL(__imp__sub_822DA0F8) {
  const GuestRef<ProbeBehaviour> b(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  if (object == LoadU32(base, kProbeTargetRecord.Load(base, b) + kTargetObject)) return;
  if (!ProbedKind(base, object)) return;
  if (!Probe(ctx, base, b.address(), kProbeFrame, object)) return;
  const float step = LoadF32(base, kPushStep);
  const Vec3f p = LoadVec3(base, kPushDirection);
  const uint32_t v = b + kPushedVector;
  StoreF32(base, v, step * p.x + LoadF32(base, v));
  StoreF32(base, v + 4, step * p.y + LoadF32(base, v + 4));
  StoreF32(base, v + 8, LoadF32(base, v + 8) + step * p.z);
}

namespace {
// The five-zone behaviour's fields that its contact notification uses.
struct ZoneContact;
template <typename T>
using ZoneContactField = Field<ZoneContact, T>;
constexpr ZoneContactField<uint8_t> kZoneFlag{9};
constexpr uint32_t kZoneDirection = 0xA0;
constexpr ZoneContactField<float> kZoneDirectionScale{0xB8};
constexpr ZoneContactField<uint32_t> kZoneWordC8{0xC8};
constexpr ZoneContactField<uint32_t> kZoneWordCC{0xCC};
constexpr ZoneContactField<uint8_t> kZoneByteD4{0xD4};
constexpr ZoneContactField<uint8_t> kZoneByteD5{0xD5};
constexpr uint32_t kZoneFrame = 0xE0;
constexpr uint32_t kZoneChosenPosition = 0x120;
constexpr uint32_t kZoneCandidates = 0x130;
constexpr ZoneContactField<uint32_t> kZoneTargetRecord{0x18C};
constexpr ZoneContactField<uint32_t> kZoneContactMode{0x194};
constexpr ZoneContactField<uint32_t> kZoneIndex{0x198};
constexpr ZoneContactField<uint8_t> kZoneDeaf{0x19D};
constexpr uint32_t kMiddleZonePosition = 0x826951A0;
constexpr uint32_t kZero = 0x82000B30;
// Mode 2: the zone a contact steps to from each zone.
constexpr uint32_t kSteppedZone[5] = {3, 2, 2, 2, 1};
}  // namespace

// r3 = five-zone behaviour, r4 = notification: a contact of an object of a probed kind with the
// target's box raises the flag (mode 1), steps the zone (mode 2) or raises the flag when the hit
// lies ahead along the behaviour's direction (mode 3).
PPC_FUNC_IMPL(__imp__sub_822DABC0) {
  const GuestRef<ZoneContact> b(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  if (!ProbedKind(base, object)) return;
  const uint32_t record = kZoneTargetRecord.Load(base, b);
  if (record != 0 && LoadU32(base, record + kTargetObject) == object) return;
  if (kZoneDeaf.Load(base, b) != 0) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t hit_point = frame.local(0);
  if (!Probe(ctx, base, b.address(), kZoneFrame, object, hit_point)) return;
  const uint32_t mode = kZoneContactMode.Load(base, b);
  if (mode == 1) {
    kZoneFlag.Store(base, b, 1);
  } else if (mode == 2) {
    const uint32_t zone = kZoneIndex.Load(base, b);
    if (zone > 4) return;
    const uint32_t next = kSteppedZone[zone];
    kZoneIndex.Store(base, b, next);
    Copy16(base, b + kZoneChosenPosition,
           zone == 2 ? kMiddleZonePosition : b + kZoneCandidates + 16 * next);
  } else if (mode == 3) {
    const Vec3f a = LoadVec3(base, hit_point);
    const uint32_t m = b + kZoneFrame;
    const Vec3f r0 = LoadVec3(base, m), r1 = LoadVec3(base, m + 16), r2 = LoadVec3(base, m + 32);
    const Vec3f w = {a.z * r0.z + (a.x * r0.x + a.y * r0.y), a.z * r1.z + (a.y * r1.y + a.x * r1.x),
                     r2.z * a.z + (a.x * r2.x + a.y * r2.y)};
    const float s = kZoneDirectionScale.Load(base, b);
    const Vec3f g = LoadVec3(base, b + kZoneDirection);
    const float q = std::fmaf(s * g.x, w.x, std::fmaf(s * g.z, w.z, (s * g.y) * w.y));
    if (q > LoadF32(base, kZero)) {
      kZoneWordCC.Store(base, b, kZoneWordC8.Load(base, b));
      kZoneByteD4.Store(base, b, 0);
      kZoneByteD5.Store(base, b, 0);
      kZoneFlag.Store(base, b, 1);
    }
  }
}
