// Records the calls of the graphics runtime's stream, index and draw entries through their
// replacement slots, in order, for as long as it lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

namespace morvane::test {

struct DeviceCall {
  std::string name;  // "stream", "indices" or "draw"
  uint32_t r3, r4, r5, r6, r7;
};

class DeviceCalls {
 public:
  DeviceCalls() {
    Active() = this;
    __override__D3DDevice_SetStreamSource = &Record<0>;
    __override__D3DDevice_SetIndices = &Record<1>;
    __override__D3DDevice_DrawIndexedVertices = &Record<2>;
  }
  ~DeviceCalls() {
    __override__D3DDevice_SetStreamSource = nullptr;
    __override__D3DDevice_SetIndices = nullptr;
    __override__D3DDevice_DrawIndexedVertices = nullptr;
    Active() = nullptr;
  }
  DeviceCalls(const DeviceCalls&) = delete;
  DeviceCalls& operator=(const DeviceCalls&) = delete;

  std::vector<DeviceCall> calls;

 private:
  static DeviceCalls*& Active() {
    static DeviceCalls* active = nullptr;
    return active;
  }
  template <int kWhich>
  static void Record(PPCContext& ctx, uint8_t*) {
    static const char* const kNames[] = {"stream", "indices", "draw"};
    Active()->calls.push_back(
        {kNames[kWhich], ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32});
  }
};

}  // namespace morvane::test
