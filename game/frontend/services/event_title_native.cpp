// The current event's title line: a localised format chosen by the current game-mode slot's
// mode, filled with the slot's position, the slot count word and the slot's name text, and for
// some modes a number or a player's name. The last title is kept in the EventTitleBuffer.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/frontend/game_setup.h"
#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::StoreU32;
using rex::StoreU8;
using rex::ppc::Call;

namespace {

// `EventTitleBuffer`: the last title, NUL-terminated UTF-8.
constexpr uint32_t kEventTitleBuffer = 0x82A52160;
constexpr uint32_t kEventTitleSize = 256;

constexpr uint32_t kTitleService = 20;
// The flag byte after the service's data slot: set when a mode-19 slot has no number.
constexpr uint32_t kNoNumberFlag = 0x82A523C8;

// The online race series: its current race k, its race count J and its SeriesRace records
// (the mode is the race kind, the player index the opponent position, the number word 308).
const rex::GuestRef<game_setup::RaceSeries> kSeries{game_setup::kOnlineSeries};

constexpr uint32_t kGameModeHolder = 0x828BA538;
constexpr uint32_t kNoGameMode = 0x8287C698;

// The results word W of slot k of player p's results record.
constexpr uint32_t kResultsWord = 0x8288F48C;
constexpr uint32_t kResultsRecordSize = 5956;
constexpr uint32_t kResultsEntrySize = 328;

constexpr uint32_t kEmptyText = 0x82010E58;
constexpr uint32_t kPositionFormat = 0x8202E09C;
constexpr uint32_t kNumberFormat = 0x8202E080;
constexpr uint32_t kResultFormat = 0x8202E060;
constexpr uint32_t kPlayerFormat = 0x8202E044;
constexpr uint32_t kNoPlayerFormat = 0x8202E01C;
constexpr uint32_t kResultTotal = 0x8202D654;

constexpr uint32_t kPlayerName = 1588;  // UTF-8 name of a player-list entry

// The formatted title has room beyond the 256 characters the title keeps, so that long texts
// of the game data are cut by the conversion rather than written past the buffer.
constexpr uint32_t kFormattedUnits = 1024;
constexpr uint32_t kPrefixUnits = 128;
constexpr uint32_t kPackedNameBytes = 16;
constexpr uint32_t kNameIdBytes = 16;
constexpr uint32_t kShortIdLength = 8;

class Title {
 public:
  Title(PPCContext& ctx, uint8_t* base, uint32_t k)
      : ctx_(ctx),
        base_(base),
        frame_(ctx, base,
               2 * kFormattedUnits + 2 * kPrefixUnits + 2 * kPackedNameBytes + kNameIdBytes + 32),
        race_(game_setup::RaceOf(kSeries, k)) {
    StoreU32(base, Position(), k + 1);
    StoreU32(base, Count(), game_setup::kRaceCount.Load(base, kSeries));
  }
  rex::GuestRef<game_setup::SeriesRace> race() const { return race_; }
  uint32_t Out() const { return frame_.local(); }
  uint32_t Prefix() const { return Out() + 2 * kFormattedUnits; }
  uint32_t NameA() const { return Prefix() + 2 * kPrefixUnits; }
  uint32_t NameB() const { return NameA() + kPackedNameBytes; }
  uint32_t Id() const { return NameB() + kPackedNameBytes; }
  uint32_t Position() const { return Id() + kNameIdBytes; }
  uint32_t Count() const { return Position() + 4; }
  uint32_t NameText() const { return Position() + 8; }  // word holding the slot name text
  uint32_t Words() const { return Position() + 12; }    // two more integer words
  uint32_t PlayerName() const { return Position() + 20; }

  // The slot name id (first 8 characters of name A, and in the long form "_" and characters 10
  // and 11 of name B) looked up into the slot name text.
  void SlotName(bool long_form) {
    Call(ctx_, base_, sub_82347480, game_setup::kTrack.Load(base_, race_), NameA());
    if (long_form) {
      Call(ctx_, base_, sub_8259D2A0, Id(), NameA(), kShortIdLength);
      Call(ctx_, base_, sub_82347480, game_setup::kSecondName.Load(base_, race_), NameB());
      StoreU8(base_, Id() + 8, '_');
      StoreU8(base_, Id() + 9, rex::LoadU8(base_, NameB() + 10));
      StoreU8(base_, Id() + 10, rex::LoadU8(base_, NameB() + 11));
      StoreU8(base_, Id() + 11, 0);
    } else {
      for (uint32_t i = 0; i < kShortIdLength; ++i)
        StoreU8(base_, Id() + i, rex::LoadU8(base_, NameA() + i));
      StoreU8(base_, Id() + kShortIdLength, 0);
    }
    StoreU32(base_, NameText(), Lookup(Id()));
  }
  uint32_t Lookup(uint32_t id) {
    return Call(ctx_, base_, sub_8210FCF8, main_game::kTextTable, id).u32();
  }
  // The position, the count and the slot name text in the format of `format_id`.
  void Positioned(uint32_t format_id) {
    Call(ctx_, base_, sub_821AAF18, Out(), Lookup(format_id), Position(), Count(), NameText());
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::ppc::GuestStackFrame frame_;
  rex::GuestRef<game_setup::SeriesRace> race_;
};

uint32_t TitleRecord(const uint8_t* base) {
  return LoadU32(base, front_end_services::ServiceDataSlotOf(kTitleService));
}

}  // namespace

// r3 = a StringValue of the current event's title, or of the empty text when there is no
// current slot or game mode.
PPC_FUNC_IMPL(__imp__sub_821ABAC8) {
  const uint32_t k = game_setup::kCurrentRace.Load(base, kSeries);
  if (k == game_setup::kRaceCount.Load(base, kSeries) ||
      LoadU32(base, kGameModeHolder) == kNoGameMode) {
    ctx.r3.u64 = NewStringValue(ctx, base, kEmptyText);
    return;
  }
  {
    Title t(ctx, base, k);
    bool built = true;
    switch (game_setup::kRaceKind.Load(base, t.race())) {
      case 3:
      case 8:
        t.SlotName(false);
        t.Positioned(kPositionFormat);
        break;
      case 17:
        t.SlotName(true);
        t.Positioned(kPositionFormat);
        break;
      case 19: {
        const int32_t number = static_cast<int32_t>(game_setup::kRaceWord308.Load(base, t.race()));
        Call(ctx, base, sub_821F84E0, t.Prefix(), number);
        t.SlotName(true);
        const int32_t p =
            Call(ctx, base, sub_82365698, front_end_manager::kSessionPlayerList).s32();
        // Without an empty player-list entry there is no results record to read.
        const uint32_t w =
            p < 0 ? 0
                  : LoadU32(base, kResultsWord + kResultsRecordSize * static_cast<uint32_t>(p) +
                                      kResultsEntrySize * k);
        uint8_t flag = 0;
        if (number < 1) {
          t.Positioned(kPositionFormat);
          flag = 1;
        } else if (w == 0) {
          Call(ctx, base, sub_821AAFE0, t.Out(), t.Lookup(kNumberFormat), t.Prefix(), t.Position(),
               t.Count(), t.NameText());
        } else {
          StoreU32(base, t.Words(), w + 1);
          StoreU32(base, t.Words() + 4, LoadU32(base, kResultTotal));
          Call(ctx, base, sub_821AAFE0, t.Out(), t.Lookup(kResultFormat), t.Prefix(), t.Words(),
               t.Words() + 4, t.NameText());
        }
        StoreU8(base, kNoNumberFlag, flag);
        Call(ctx, base, sub_821E9900, TitleRecord(base), 0u);
        break;
      }
      case 21: {
        t.SlotName(true);
        const int32_t players = Call(ctx, base, sub_821E9198, TitleRecord(base)).s32();
        const int32_t q = static_cast<int32_t>(game_setup::kOpponentPosition.Load(base, t.race()));
        uint32_t entry = 0;
        if (q >= 0 && q < players) {
          entry = Call(ctx, base, sub_82365758, front_end_manager::kSessionPlayerList,
                       static_cast<uint32_t>(q))
                      .u32();
        }
        if (entry != 0) {
          StoreU32(base, t.PlayerName(), entry + kPlayerName);
          Call(ctx, base, sub_821AB0C8, t.Out(), t.Lookup(kPlayerFormat), t.PlayerName(),
               t.Position(), t.Count(), t.NameText());
        } else {
          t.Positioned(kNoPlayerFormat);
        }
        break;
      }
      default:
        built = false;
        break;
    }
    if (built) Call(ctx, base, sub_82361BD8, t.Out(), kEventTitleBuffer, kEventTitleSize);
  }
  ctx.r3.u64 = NewStringValue(ctx, base, kEventTitleBuffer);
}
