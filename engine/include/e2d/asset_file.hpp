// Reading the files an asset folder holds (pictures, pages and their index, particle
// descriptions, fonts, sounds, scripts). Only a regular file is read: a FIFO would block
// the start for ever and a device would never end. Each kind of asset has its own cap
// on what is read, so that memory is bounded by the game and not by the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace e2d {

// Caps, with room to spare over the largest asset of each kind the game ships.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t(16) << 20;
inline constexpr std::size_t kMaxIndexFileBytes = std::size_t(4) << 20;  // pages.json, fonts.txt
inline constexpr std::size_t kMaxFontFileBytes = std::size_t(16) << 20;
inline constexpr std::size_t kMaxEffectFileBytes = std::size_t(1) << 20;  // decoded whole
inline constexpr std::size_t kMaxMusicFileBytes = std::size_t(64) << 20;  // played as it is read
inline constexpr std::size_t kMaxScriptFileBytes = std::size_t(16) << 20;

// Why a file could not be had, in words for a message that names the file: "is a FIFO",
// "cannot be opened (Too many open files)", "is larger than 1048576 bytes", ...
struct FileError {
    std::string what;
    bool missing = false;  // nothing by that name at all (a link to nothing is not missing)
};

// What a file that is not a regular one is, by its mode: "a folder", "a FIFO", ...
std::string kindOfFile(mode_t mode);

// Opens a regular file of at most `limit` bytes for reading. -1 with `error` set when
// it cannot be had; the caller closes what it gets.
int openAssetFile(const std::string& path, std::size_t limit, FileError& error);
// The same as a stdio stream (for readers that take one), closed by the caller.
std::FILE* openAssetStream(const std::string& path, std::size_t limit, FileError& error);
// The whole file.
std::optional<std::vector<std::uint8_t>> readAssetFile(const std::string& path, std::size_t limit, FileError& error);

}  // namespace e2d
