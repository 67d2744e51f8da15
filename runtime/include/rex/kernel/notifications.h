// The console's notification queues: the title creates a listener for a mask of notification
// areas and takes one notification (an id and a parameter) at a time. The system posts each
// notification to every listener of its area. The area of an id is its bits 25 and up; area n
// is bit n of a listener's mask (system notifications, area 0, are bit 0).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "rex/ppc/context.h"
#include "rex/system/xobject.h"

namespace rex::kernel {

// The system area's notifications.
inline constexpr uint32_t kNotifySystemUi = 0x00000009;       // parameter: 1 shown, 0 hidden
inline constexpr uint32_t kNotifySignInChanged = 0x0000000A;  // parameter: signed-in user bits
inline constexpr uint32_t kNotifyStorageDevicesChanged = 0x0000000B;

constexpr uint64_t NotificationAreaBit(uint32_t id) { return uint64_t{1} << ((id >> 25) & 63); }

class XNotifyListener final : public system::XObject {
 public:
  // A listener of the system area starts with what the console tells a title at its start: the
  // users signed in now.
  explicit XNotifyListener(uint64_t area_mask);
  ~XNotifyListener() override;

  uint64_t area_mask() const { return area_mask_; }
  // Queues a notification when it is of one of the listener's areas.
  void Post(uint32_t id, uint32_t param);
  // Takes the oldest queued notification, or with a non-zero `filter` the oldest of that id
  // (the others stay queued); false when there is none.
  bool Take(uint32_t filter, uint32_t* id, uint32_t* param);

 private:
  const uint64_t area_mask_;
  std::mutex mutex_;
  std::deque<std::pair<uint32_t, uint32_t>> queue_;
};

// Posts a notification to every listener of its area.
void BroadcastNotification(uint32_t id, uint32_t param);
// What the console posts around a screen of its own: the system interface shown, then hidden.
// No such screen stays open here.
void PostSystemUiShownAndHidden();

}  // namespace rex::kernel

// XNotifyGetNext: r3 listener handle, r4 id filter (0 = any), r5 address for the id, r6 address
// for the parameter; r3 = 1 when a notification was taken, else 0.
PPC_EXTERN_FUNC(__imp__XNotifyGetNext);
