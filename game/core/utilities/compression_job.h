// `CompressionJob`: the one background compression job (guest 0x8284B594, `MainGameObject`
// +0x4FB4). It compresses or decompresses one buffer with zlib on a worker thread of its own;
// the caller's result word is the only channel back (0 running, output bytes, or -1).
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace utilities {

struct CompressionJob;
struct HeapAllocator;  // the job's private heap over the scratch block of memory slot 45

constexpr rex::GuestRef<CompressionJob> kCompressionJob{0x8284B594};

constexpr rex::Field<CompressionJob, uint32_t> kJobInput{0};
constexpr rex::Field<CompressionJob, uint32_t> kJobInputLength{4};
constexpr rex::Field<CompressionJob, uint32_t> kJobOutput{8};
constexpr rex::Field<CompressionJob, uint32_t> kJobOutputCapacity{12};
constexpr rex::Field<CompressionJob, uint32_t> kJobResultWord{16};  // address of the caller's word
constexpr rex::Field<CompressionJob, uint32_t> kJobThread{20};      // worker thread handle
constexpr rex::Field<CompressionJob, uint32_t> kJobRegionSize{24};
constexpr rex::Field<CompressionJob, uint32_t> kJobRegionBase{28};
constexpr rex::SubRecord<CompressionJob, HeapAllocator> kJobHeap{32};

// The memory slot of the framework's per-code state object that jobs take their scratch from.
constexpr uint32_t kCompressionSlot = 45;

enum CompressionKind : uint32_t { kCompress = 0, kDecompress = 1 };

}  // namespace utilities
