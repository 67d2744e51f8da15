// The race world's link graph: chains of nodes with point pairs, running distances and links
// that join a node of one chain to a node of another, and the 8-byte handle that names a
// position on it. Big-endian in guest memory; filled by the world loader, only read here.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace link_graph {

// A position on the graph (8 bytes, copied whole): a chain slot (the address of a word that
// holds the chain's address), a node index and a flags byte; byte +7 travels along unread.
struct LinkGraphHandle;
struct LinkChain;
struct LinkGraphNode;   // 10 bytes per node
struct NodePointPair;   // 4 bytes per node: A-side and B-side point indexes
struct LinkPoint;       // 16 bytes: x, y, z and a fourth word
struct LinkHandleList;  // handles at +0, +8, ... and a count byte at +40

using HandleRef = rex::GuestRef<LinkGraphHandle>;
using ChainRef = rex::GuestRef<LinkChain>;

constexpr rex::Field<LinkGraphHandle, uint32_t> kHandleChainSlot{0};
constexpr rex::Field<LinkGraphHandle, uint16_t> kHandleNode{4};
constexpr rex::Field<LinkGraphHandle, uint8_t> kHandleFlags{6};
constexpr uint8_t kHandleValid = 0x01;
// Mode of the handle order test: 0 compares node indexes, 1 course positions.
constexpr uint8_t kHandleByCourse = 0x02;

constexpr rex::Field<LinkChain, rex::GuestRef<NodePointPair>> kChainPairs{0};
// 8 bytes per node: f32 running distance at the end of node k's segment, then 4 unread bytes.
constexpr rex::Field<LinkChain, uint32_t> kChainDistances{4};
constexpr uint32_t kChainDistanceStride = 8;
constexpr rex::Field<LinkChain, rex::GuestRef<LinkGraphNode>> kChainNodes{8};
constexpr rex::Field<LinkChain, uint16_t> kChainNodeCount{12};
constexpr rex::Field<LinkChain, uint8_t> kChainClosed{14};

constexpr uint32_t kNodeStride = 10;
constexpr rex::Field<LinkGraphNode, int16_t> kNodeCoursePosition{0};
constexpr rex::Field<LinkGraphNode, uint8_t> kNodeKind{3};
// Direction d's link byte is at +4+d, its target node index at +6+2d.
constexpr uint32_t kNodeLinkOffset = 4;
constexpr uint32_t kNodeLinkTargetOffset = 6;
constexpr uint8_t kNoLink = 0xFF;
constexpr uint8_t kNodeKindMask = 0x07;
// Kinds 5 and 7, the end kinds, have bits 0 and 2 set.
constexpr uint8_t kEndKindBits = 0x05;

constexpr uint32_t kPairStride = 4;
constexpr rex::Field<NodePointPair, uint16_t> kPairFirst{0};
constexpr rex::Field<NodePointPair, uint16_t> kPairSecond{2};

constexpr uint32_t kPointStride = 16;

constexpr uint32_t kListEntryStride = 8;
constexpr rex::Field<LinkHandleList, uint8_t> kListCount{40};

// The link table: 8-byte entries whose word +0 holds a chain's address. A step across link L
// makes entry L itself the handle's chain slot.
constexpr uint32_t kLinkEntries = 0x82AB6FB4;
constexpr uint32_t kLinkEntryStride = 8;
// Number of link table entries in use (the world's chains).
constexpr uint32_t kLinkEntryCount = 0x82CDFF78;
// Word holding the address of the point array.
constexpr uint32_t kLinkPoints = 0x82CDFF74;

inline ChainRef ChainAtSlot(const uint8_t* base, uint32_t slot) {
  return ChainRef(rex::LoadU32(base, slot));
}
inline ChainRef ChainOf(const uint8_t* base, HandleRef handle) {
  return ChainAtSlot(base, kHandleChainSlot.Load(base, handle));
}
inline rex::GuestRef<LinkGraphNode> NodeAt(const uint8_t* base, ChainRef chain, uint32_t index) {
  return rex::GuestRef<LinkGraphNode>(kChainNodes.Load(base, chain) + kNodeStride * index);
}
inline rex::GuestRef<NodePointPair> PairAt(const uint8_t* base, ChainRef chain, uint32_t index) {
  return rex::GuestRef<NodePointPair>(kChainPairs.Load(base, chain) + kPairStride * index);
}
inline uint32_t PointAddress(const uint8_t* base, uint32_t index) {
  return rex::LoadU32(base, kLinkPoints) + kPointStride * index;
}

// The x, y, z of a point.
struct Point3 {
  float x, y, z;
};
inline Point3 LoadPoint3(const uint8_t* base, uint32_t address) {
  return {rex::LoadF32(base, address), rex::LoadF32(base, address + 4),
          rex::LoadF32(base, address + 8)};
}
inline void StorePoint3(uint8_t* base, uint32_t address, const Point3& p) {
  rex::StoreF32(base, address, p.x);
  rex::StoreF32(base, address + 4, p.y);
  rex::StoreF32(base, address + 8, p.z);
}

inline Point3 Sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// v x u, each component two products and one difference.
inline Point3 Cross(const Point3& v, const Point3& u) {
  return {v.y * u.z - v.z * u.y, v.z * u.x - v.x * u.z, v.x * u.y - v.y * u.x};
}

// The segment quad of a handle's node i: the points of pair i (A0, B0) and of the pair after it
// (A1, B1), which is read without wrapping. An end whose two indexes are equal is a single
// point.
struct SegmentQuad {
  Point3 a0, b0, a1, b1;
  bool near_single, far_single;
};
inline SegmentQuad LoadSegmentQuad(const uint8_t* base, HandleRef handle) {
  const ChainRef chain = ChainOf(base, handle);
  const uint32_t node = kHandleNode.Load(base, handle);
  const auto near_pair = PairAt(base, chain, node);
  const auto far_pair = PairAt(base, chain, node + 1);
  const uint16_t a0 = kPairFirst.Load(base, near_pair), b0 = kPairSecond.Load(base, near_pair);
  const uint16_t a1 = kPairFirst.Load(base, far_pair), b1 = kPairSecond.Load(base, far_pair);
  return {LoadPoint3(base, PointAddress(base, a0)),
          LoadPoint3(base, PointAddress(base, b0)),
          LoadPoint3(base, PointAddress(base, a1)),
          LoadPoint3(base, PointAddress(base, b1)),
          a0 == b0,
          a1 == b1};
}

// The axis that turns an edge into its sideways normal (edge x axis).
constexpr uint32_t kEdgeAxis = 0x8268E5F0;

}  // namespace link_graph
