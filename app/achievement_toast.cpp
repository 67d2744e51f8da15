#include "achievement_toast.h"

// The notice has no picture of its own yet; the runtime's toast dialog shows unlocked
// achievements meanwhile, so there is nothing to register here.
extern "C" void MorvaneAchievementToastStart() {}
