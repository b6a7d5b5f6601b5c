// The SDL2_mixer audio player.
#pragma once

#include <memory>
#include <string>

#include <e2d/services.hpp>

namespace hdk {

// Opens the audio device and returns a player that reads sound files (MP3, WAV, OGG)
// from `assetDir` (absolute paths are taken as they are). When the device cannot be
// opened it logs a warning and returns e2d::nullAudio(), so the game runs silent.
// Set SDL_AUDIODRIVER=dummy (or disk) to run without a sound card.
std::unique_ptr<e2d::AudioPlayer> openSdlAudio(const std::string& assetDir);

}  // namespace hdk
