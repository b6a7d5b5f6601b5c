// The callbacks the host app calls into the game. Every host (the Java bridge, the window
// host, the headless runner) calls these on the engine's thread. Each one is safe before
// the engine has started or before a scene runs: it then does what it still can.
#pragma once

#include <string>

// A rewarded video was watched: marks the level in WhichLevel as unlocked ("VedioAd%d" = 1).
void VideoDone();
// The host could not show a rewarded video: tells the player.
void VideoFail();
// Resumes / pauses the engine (frames, actions, timers), leaving the sound alone.
void Resume();
void Pause();
// The host loaded (true) or did not load (false) a banner ad.
void ScaleMyView(bool flag);
// The host closed the alert `id` with button `index` (-1 positive, -2 negative).
void alertDidDismiss(const std::string& id, int index);
