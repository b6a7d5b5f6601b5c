// What a Java host hands the game, checked here before it reaches the game: a refusal
// is one log line naming the native and what was wrong, and changes nothing, so the game
// plays on as if the call had not been made.
#pragma once

#include <optional>
#include <string>

namespace hdk::jni {

// A phone numbers the pointers of its motion events from 0 to 31.
inline constexpr int kMaxPointerId = 31;

// A touch with a known phase (0 to 3), a pointer id from 0 to kMaxPointerId and a point
// with finite coordinates.
bool touchAccepted(int phase, int pointerId, float x, float y);

// A level of the game, 1 to `levels`.
bool levelAccepted(int level, int levels);

// A folder given to GameLib.start (null: nullopt): the data folder must be one the
// settings file can be kept in (made when missing; a file can be created in it), the
// asset folder an existing folder.
bool startFoldersAccepted(const std::optional<std::string>& dataDir, const std::optional<std::string>& assetDir);

}  // namespace hdk::jni
