// PNG files of RGBA8 pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hdk::png {

// GL reads pixels bottom row first; pictures are stored top row first.
enum class RowOrder { TopDown, BottomUp };
bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba, std::string& error,
              RowOrder order = RowOrder::TopDown);
// Reads any PNG as straight (not premultiplied) RGBA8, top row first.
bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace hdk::png
