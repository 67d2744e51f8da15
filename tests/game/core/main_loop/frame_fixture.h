// A guest fixture for the frame body: every routine the frame calls is a named test double
// that records the call order, answers with a chosen r3 (or f1) and otherwise scribbles over
// the volatile registers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/main_game_object.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace core_test {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using Names = std::vector<std::string>;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t W = main_game::kRaceWorldBlock;
constexpr uint32_t N = main_game::kNetSession.address();
constexpr uint32_t O = main_game::kOnlineFlowObject;
constexpr uint32_t M = main_game::kModeFlagRecord;
constexpr uint32_t SW = G + 0x738A0;  // the sign-in watcher

// Fake code addresses of the game-mode object's methods and its sub-object's method.
constexpr uint32_t kModeAfterSteps = 0x82500010;
constexpr uint32_t kModeLeave = 0x82500014;
constexpr uint32_t kModeRestart = 0x82500018;
constexpr uint32_t kSubWorldReady = 0x825000FC;

class FrameTest : public GuestTest {
 protected:
  FrameTest() {
    const std::pair<uint32_t, const char*> routines[] = {
        // head
        {0x82101D08, "mode flags"},
        {0x8210DE48, "file pump"},
        {0x8210CE60, "framework pump"},
        {0x82361090, "display value"},
        {0x8210B3C8, "frame time"},
        {0x82361AB8, "notification pump"},
        {0x8210D660, "listener follow-up"},
        {0x8211A6B8, "launch data"},
        {0x8210D8F8, "keyboard pump"},
        {0x820FC018, "stub"},
        {0x8211F620, "replay"},
        {0x82222878, "net member"},
        {0x821508C0, "frame begin"},
        // tail
        {0x82150A38, "pre-pass"},
        {0x8217EA50, "view pass"},
        {0x82142CD8, "interface fill"},
        {0x821F9320, "front-end frame"},
        {0x821FF308, "popups"},
        {0x8215C0E8, "hud"},
        {0x8210EFE8, "presence"},
        {0x82150858, "frame reset"},
        {0x82223A58, "no effect"},
        {0x821508A0, "present"},
        // states
        {0x82104260, "tick"},
        {0x82231138, "session update"},
        {0x8222FD48, "session step"},
        {0x82362AA0, "flow event"},
        {0x82115650, "controller reset"},
        {0x8211A280, "pad poll"},
        {0x8233CB58, "world step"},
        {0x82344708, "world update"},
        {0x8210EF60, "transition wait"},
        {0x822A0118, "voice step"},
        {0x822AE800, "music step"},
        {0x82363E38, "timer reset"},
        {0x82203880, "flow start"},
        {kModeAfterSteps, "mode +0x10"},
        {kModeLeave, "mode +0x14"},
        {kModeRestart, "mode +0x18"},
        {kSubWorldReady, "sub +0xFC"},
        // running world
        {0x82346C68, "state image"},
        {0x821152D0, "pause handling"},
        {0x82363E58, "timer mode"},
        {0x820F9CB0, "bonus test"},
        {0x8210DC70, "snapshot"},
        {0x82363B90, "seconds"},
        {0x822ACA88, "sound off"},
        {0x822ACA98, "sound on"},
        {0x82114700, "rumble"},
        {0x821155F8, "input step"},
        {0x821124D0, "player step"},
        {0x82101E18, "mode-flag step"},
        {0x8210ECF0, "world logic"},
        {0x821F92A0, "front-end step"},
        {0x82104038, "loop end"},
        {0x82363E68, "step timer"},
        {0x82142A90, "render step"},
    };
    for (const auto& [address, name] : routines) {
      std::string n = name;
      uint32_t a = address;
      doubles_[n] = std::make_unique<GuestDouble>(a, [this, n, a](PPCContext& c, uint8_t* b) {
        order.push_back(n);
        // The action sees the arguments; afterwards only the results are defined.
        auto act = actions.find(a);
        const bool acted = act != actions.end();
        if (acted) act->second(c, b);
        for (int r = acted ? 4 : 3; r <= 10; ++r) c.gpr(r).u64 = 0xBAD0BAD0BAD0BAD0ull;
        auto f = f1.find(a);
        if (f != f1.end())
          c.f1.f64 = f->second;
        else if (!acted)
          c.f1.f64 = -12345.0;
        auto it = r3.find(a);
        if (it != r3.end()) c.r3.u64 = it->second;
      });
    }
    // The current game-mode object with its class table and sub-object.
    mode = Alloc(0x200);
    const uint32_t table = Alloc(0x100);
    PlaceU32(mode, table);
    PlaceU32(table + 0x10, kModeAfterSteps);
    PlaceU32(table + 0x14, kModeLeave);
    PlaceU32(table + 0x18, kModeRestart);
    sub = Alloc(0x200);
    const uint32_t sub_table = Alloc(0x200);
    PlaceU32(sub, sub_table);
    PlaceU32(sub_table + 0xFC, kSubWorldReady);
    PlaceU32(mode + 4, sub);
    PlaceU32(G + 0x73F58, mode);
    // Normal running conditions: enable byte and first mode flag set, no paused player.
    PlaceU8(G + 0x73FA4, 1);
    PlaceU8(M, 1);
    for (uint32_t off : {0x73F64u, 0x73F68u, 0x73F6Cu}) PlaceU32(G + off, 0xFFFFFFFF);
    r3[0x8210EFE8] = 1;  // every controller present
  }

  void SetState(int32_t state) {
    PlaceU32(G + 0x73FA0, static_cast<uint32_t>(state));
    PlaceU32(G + 0x73F9C, static_cast<uint32_t>(state));
  }
  int32_t State() const { return static_cast<int32_t>(U32(G + 0x73FA0)); }
  int32_t Pending() const { return static_cast<int32_t>(U32(G + 0x73F9C)); }

  void Frame() {
    order.clear();
    ctx.r3.u64 = G;
    sub_8211FA28(ctx, base());
  }

  // The calls between two named calls (exclusive), or from `from` to the end.
  Names Between(const std::string& from, const std::string& to) const {
    auto b = std::find(order.begin(), order.end(), from);
    auto e = std::find(b == order.end() ? b : b + 1, order.end(), to);
    if (b == order.end()) return {};
    return Names(b + 1, e);
  }
  // The state's work: what runs between the head's last call and the tail's first.
  Names StateWork() const {
    Names n = Between("net member", "pre-pass");
    if (!n.empty() && n.front() == "frame begin") n.erase(n.begin());
    return n;
  }

  const GuestDouble& D(const std::string& name) const { return *doubles_.at(name); }
  size_t Count(const std::string& name) const {
    return static_cast<size_t>(std::count(order.begin(), order.end(), name));
  }

  Names order;
  std::map<uint32_t, uint64_t> r3;
  std::map<uint32_t, double> f1;
  std::map<uint32_t, GuestDouble::Action> actions;
  uint32_t mode = 0, sub = 0;

 private:
  std::map<std::string, std::unique_ptr<GuestDouble>> doubles_;
};

}  // namespace core_test
