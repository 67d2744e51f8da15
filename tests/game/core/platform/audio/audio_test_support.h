// Shared pieces of the audio layer's tests: a stand-in audio library that records the commands
// it receives and keeps the lock depth, and class tables whose slots reach test doubles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace audio_test {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::SetResult;

// One command the stand-in library received.
struct LibraryCommand {
  std::string name;
  uint32_t voice;  // first argument
  uint32_t arg2;
  uint32_t arg3;
  double f1;
  int lock_depth;  // the lock depth while it ran
};

// The audio library as the layer relies on it: the lock entry counts its depth, a voice plays
// from its start until its stop, its state answers the playing bits, creation hands out voices.
class StandInLibrary {
 public:
  StandInLibrary() {
    Add("lock", 0x82565408, [this](PPCContext& c, uint8_t*) {
      if (c.r3.u32 == 0x20001) ++depth;
      if (c.r3.u32 == 0x20003) --depth;
      if (depth > max_depth) max_depth = depth;
    });
    Add("release", 0x82564AB0);
    Add("levels", 0x82564BE0);
    Add("format", 0x82564C90);
    Add("queue", 0x82564CE8);
    Add("start", 0x82564DA0, [this](PPCContext& c, uint8_t*) { playing[c.r3.u32] = true; });
    Add("stop", 0x82564DF0, [this](PPCContext& c, uint8_t*) { playing[c.r3.u32] = false; });
    Add("flush", 0x82564E48);
    Add("volume", 0x82564F60);
    Add("pitch", 0x82564FD8);
    Add("create", 0x82565228, [this](PPCContext& c, uint8_t* b) {
      descriptor.assign(b + c.r3.u32, b + c.r3.u32 + 92);
      rex::StoreU32(b, c.r4.u32, next_voice);
      next_voice += 0x100;
    });
    Add("state", 0x82564C38, [this](PPCContext& c, uint8_t* b) {
      rex::StoreU8(b, c.r4.u32, playing[c.r3.u32] ? 0x01 : 0x00);
    });
    Add("save", 0x82564EB0);
    Add("restore", 0x82564F08);
    Add("prepare", 0x82564D48);
    Add("route", 0x82564B88);
    Add("submix", 0x82565288,
        [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r4.u32, 0x7E570000); });
  }

  // The commands other than the lock, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& c : commands)
      if (c.name != "lock") out.push_back(c.name);
    return out;
  }
  std::vector<LibraryCommand> Named(const std::string& name) const {
    std::vector<LibraryCommand> out;
    for (const auto& c : commands)
      if (c.name == name) out.push_back(c);
    return out;
  }

  // A big-endian word of the last voice descriptor handed to the voice creation.
  uint32_t DescriptorWord(uint32_t offset) const {
    return static_cast<uint32_t>(descriptor[offset]) << 24 | descriptor[offset + 1] << 16 |
           descriptor[offset + 2] << 8 | descriptor[offset + 3];
  }

  std::vector<LibraryCommand> commands;
  std::vector<uint8_t> descriptor;
  std::map<uint32_t, bool> playing;
  int depth = 0;
  int max_depth = 0;
  uint32_t next_voice = 0x7E000000;

 private:
  void Add(const std::string& name, uint32_t address, GuestDouble::Action then = nullptr) {
    doubles_.push_back(
        std::make_unique<GuestDouble>(address, [this, name, then](PPCContext& c, uint8_t* b) {
          commands.push_back({name, c.r3.u32, c.r4.u32, c.r5.u32, c.f1.f64, depth});
          if (then) then(c, b);
        }));
  }
  std::vector<std::unique_ptr<GuestDouble>> doubles_;
};

// A class table at `table` whose slot k reaches the guest address `first_function + 4k`.
inline void PlaceClassTable(uint8_t* base, uint32_t table, uint32_t first_function,
                            uint32_t slots) {
  for (uint32_t k = 0; k < slots; ++k) rex::StoreU32(base, table + 4 * k, first_function + 4 * k);
}

}  // namespace audio_test
