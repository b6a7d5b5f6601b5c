// Inside the texture cache: the reader of the page index's text (fuzzed on its own).
#pragma once

#include <string_view>

#include "e2d/texture.hpp"

namespace e2d::detail {

// The index "pages.json" holds. Throws std::exception saying what is wrong (not JSON, a
// member missing or of the wrong kind, a number out of range, a part outside its picture
// or its page): an index is used whole or not at all.
PageIndex parsePageIndex(std::string_view text);

}  // namespace e2d::detail
