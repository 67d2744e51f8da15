// The achievement notice drawn over the game's picture.
#pragma once

// Starts the notice once the runtime exists.
extern "C" void MorvaneAchievementToastStart();
