// The folder FILE.data that --record FILE writes beside its script: the settings the
// recorded run started from, so that a replay starts from the same state. The recorder
// replaces only a folder of its own (one holding its mark, kRecordingMark, and nothing but
// what it wrote), and never the data folder being played.
#pragma once

#include <string>

namespace hdk {

inline constexpr const char* kRecordingMark = "recording.txt";

// Why --record `script` may not run with the settings in `dataDir`, or "" when it may.
std::string whyNotRecord(const std::string& script, const std::string& dataDir);

// Replaces FILE.data with the mark and a copy of the settings file in `dataDir` (none for
// a first launch). For a recording whyNotRecord allowed; false with `error` set otherwise.
bool keepStartingSettings(const std::string& script, const std::string& dataDir, std::string& error);

}  // namespace hdk
