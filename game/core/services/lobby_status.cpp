// The lobby request status of the online manager: the status query, the completion callback of
// login-object steps, the table of lobby error numbers, and the log-off.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kStatusPending = 0;
constexpr uint32_t kStatusFailed = 1;
constexpr uint32_t kStatusCompleted = 2;

constexpr uint32_t kEventFailed = 2;
constexpr uint32_t kEventCompleted = 3;
constexpr uint32_t kLoginDoneStep = 6;

// The login object's error record: six words, the error code in word 3.
constexpr uint32_t kErrorRecordSize = 24;
constexpr uint32_t kErrorRecordCode = 12;

constexpr uint32_t Code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

struct LobbyError {
  uint32_t code;
  int16_t number;
};

// Four-character reply codes and their lobby error numbers, sorted by code.
constexpr auto kLobbyErrors = [] {
  LobbyError table[] = {
      {Code("down"), -2},    {Code("logn"), -6},    {Code("dupl"), -7},    {Code("time"), -12},
      {Code("full"), -17},   {Code("pass"), -20},   {Code("miss"), -21},   {Code("invp"), -22},
      {Code("urom"), -23},   {Code("uusr"), -24},   {Code("ugam"), -25},   {Code("rang"), -26},
      {Code("host"), -27},   {Code("ingm"), -28},   {Code("self"), -29},   {Code("ulst"), -30},
      {Code("umac"), -31},   {Code("npri"), -32},   {Code("nrom"), -33},   {Code("ngam"), -34},
      {Code("room"), -35},   {Code("nown"), -36},   {Code("filt"), -37},   {Code("lock"), -38},
      {Code("rsrv"), -39},   {Code("gpar"), -40},   {Code("raut"), -41},   {Code("neml"), -42},
      {Code("econ"), -43},   {Code("igam"), -44},   {Code("iadr"), -45},   {Code("npla"), -46},
      {Code("ipas"), -47},   {Code("inam"), -48},   {Code("elen"), -49},   {Code("ajoi"), -50},
      {Code("nspc"), -51},   {Code("nfnd"), -52},   {Code("xist"), -53},   {Code("nght"), -54},
      {Code("busy"), -55},   {Code("serv"), -56},   {Code("imst"), -1000}, {Code("iper"), -1001},
      {Code("dber"), -1002}, {Code("maxp"), -1003}, {Code("defp"), -1004}, {Code("maut"), -1005},
      {Code("paut"), -1006}, {Code("bogu"), -1007}, {Code("strt"), -1008}, {Code("dete"), -1009},
      {Code("kick"), -1010}, {Code("auth"), -1011}, {Code("new0"), -1012}, {Code("pset"), -1013},
      {Code("tosa"), -1014}, {Code("same"), -1015}, {Code("igno"), -1016}, {Code("chal"), -1017},
      {Code("disa"), -1018}, {Code("wolf"), -1019}, {Code("kikh"), -1020}, {Code("rank"), -1021},
      {Code("quit"), -1022}, {Code("soon"), -1023}, {Code("over"), -1024}, {Code("badc"), -1025},
      {Code("onln"), -1026}, {Code("aunr"), -1027}, {Code("nkik"), -1028}, {Code("blak"), -1029},
      {Code("mail"), -1030}, {Code("pmal"), -1031}, {Code("born"), -1032}, {Code("gend"), -1033},
      {Code("spam"), -1034}, {Code("many"), -1035}, {Code("chet"), -1036}, {Code("tooy"), -1037},
      {Code("nsrv"), -1038}, {Code("itrn"), -1039}, {Code("join"), -1040}, {Code("team"), -1041},
      {Code("maxt"), -1042}, {Code("tsta"), -1043}, {Code("inps"), -1044}, {Code("cdev"), -1045},
      {Code("ghst"), -1046}, {Code("nepl"), -1047}, {Code("aght"), -1048}, {Code("asta"), -1049},
      {Code("ufmt"), -1050}, {Code("inop"), -1051}, {Code("canc"), -1052}, {Code("uviw"), -1053},
      {Code("part"), -1054}, {Code("nmem"), -1055}, {Code("uust"), -1056}, {Code("nlok"), -1059},
      {Code("tmip"), -1060}, {Code("shar"), -1061},
  };
  std::sort(std::begin(table), std::end(table),
            [](const LobbyError& a, const LobbyError& b) { return a.code < b.code; });
  struct Sorted {
    LobbyError entries[sizeof(table) / sizeof(table[0])];
  } sorted{};
  std::copy(std::begin(table), std::end(table), sorted.entries);
  return sorted;
}();
static_assert(std::size(kLobbyErrors.entries) == 102);

int32_t LobbyErrorNumber(uint32_t code) {
  const auto* begin = std::begin(kLobbyErrors.entries);
  const auto* end = std::end(kLobbyErrors.entries);
  const auto* it = std::lower_bound(begin, end, code,
                                    [](const LobbyError& e, uint32_t c) { return e.code < c; });
  return (it != end && it->code == code) ? it->number : 0;
}

}  // namespace

// Status of the last request of the manager r3: 0 in progress (or rejoining), 1 failed, 2
// completed or idle. A completed request is consumed by the answer.
PPC_FUNC_IMPL(__imp__sub_82366C90) {
  const OnlineManagerRef manager(ctx.r3.u32);
  if (kManagerRejoinStep.Load(base, manager) != 0) {
    ctx.r3.u64 = kStatusPending;
  } else if (kManagerDone.Load(base, manager) != 0) {
    kManagerBusy.Store(base, manager, 0);
    kManagerDone.Store(base, manager, 0);
    ctx.r3.u64 = kStatusCompleted;
  } else if (kManagerFailed.Load(base, manager) != 0) {
    ctx.r3.u64 = kStatusFailed;
  } else {
    ctx.r3.u64 = kManagerBusy.Load(base, manager) != 0 ? kStatusPending : kStatusCompleted;
  }
}

// Completion callback of a login-object step: r3 = login object, r5 = event kind (2 failed, 3
// completed), r6 = the manager.
PPC_FUNC_IMPL(__imp__sub_8236AE68) {
  const uint32_t login = ctx.r3.u32;
  const uint32_t kind = ctx.r5.u32;
  const OnlineManagerRef manager(ctx.r6.u32);
  if (kind == kEventFailed) {
    rex::ppc::GuestStackFrame frame(ctx, base, kErrorRecordSize);
    const uint32_t record = frame.local();
    rex::ppc::Call(ctx, base, sub_82408DC0, kManagerLogin.Load(base, manager), record);
    const int32_t number =
        rex::ppc::Call(ctx, base, sub_82368710, rex::LoadU32(base, record + kErrorRecordCode))
            .s32();
    kManagerLobbyError.Store(base, manager, number);
    kManagerFailed.Store(base, manager, 1);
    kManagerBusy.Store(base, manager, 0);
  } else if (kind == kEventCompleted) {
    kManagerDone.Store(base, manager, 1);
    if (rex::ppc::Call(ctx, base, sub_82408DA8, login).u32() == kLoginDoneStep) {
      kManagerDone.Store(base, manager, 1);
      rex::ppc::Call(ctx, base, sub_82361368, manager);
    }
  }
}

// Lobby error number of the four-character code r3 (0 for a code the lobby table lacks).
PPC_FUNC_IMPL(__imp__sub_82368710) {
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(LobbyErrorNumber(ctx.r3.u32)));
}

// Log-off of the manager r3: the login object is destroyed, the lobby goes offline and the
// logged-in flag is cleared; then the status-changed operation runs.
PPC_FUNC_IMPL(__imp__sub_823671F8) {
  const OnlineManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82408D38, kManagerLogin.Load(base, manager));
  rex::ppc::Call(ctx, base, sub_8240ED98, kManagerLobby.Load(base, manager), 0u);
  kManagerLogin.Store(base, manager, 0);
  kManagerLoggedIn.Store(base, manager, 0);
  rex::ppc::CallVirtualSlot(ctx, base, manager.address(), kManagerStatusChangedSlot);
}
