// Floats as trace and file values: the double nearest to the float's shortest decimal
// text, so 0.3f is written as 0.3 and not as 0.30000001192092896.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>

namespace e2d::detail {

inline double tidy(float f) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

}  // namespace e2d::detail
