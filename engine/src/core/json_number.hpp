// Floats as trace and file values: the double nearest to the float's shortest decimal
// text, so 0.3f is written as 0.3 and not as 0.30000001192092896.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace e2d::detail {

// The float's shortest text as std::to_chars writes it: the fewest characters, in fixed or
// scientific form, that read back as exactly `f` (finite), the fixed one on a tie. Written
// with printf, as the browser build's C++ library has no std::to_chars for floats.
inline std::string shortestText(float f) {
    auto exact = [f](const char* text) { return std::strtof(text, nullptr) == f; };
    char sci[32], fixed[128];
    for (int digits = 0;; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits, double(f));
        if (digits >= 8 || exact(sci)) break;
    }
    for (int decimals = 0;; ++decimals) {
        std::snprintf(fixed, sizeof fixed, "%.*f", decimals, double(f));
        if (decimals >= 60 || exact(fixed)) break;
    }
    return std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
}

inline double tidy(float f) { return std::strtod(shortestText(f).c_str(), nullptr); }

}  // namespace e2d::detail
