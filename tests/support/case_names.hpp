// Names for the cases of parameterised suites: a test's name says which case it is and is
// the same on every run (the printed parameter may hold addresses, so it is never used).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hdk_test {

// Letters and digits kept, every run of anything else one '_', none at the ends; a minus
// sign before a digit is spelt out: "Vec2(123,457)" -> "Vec2_123_457", "-5.5" -> "minus5_5".
inline std::string caseName(std::string_view text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += c;
        } else if (c == '-' && i + 1 < text.size() && digit(text[i + 1])) {
            if (!out.empty() && out.back() != '_') out += '_';
            out += "minus";
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}

// A word and the case's numbers: numberedName("order", {2, 0, 1}) -> "order_2_0_1".
template <class Numbers>
std::string numberedName(std::string_view word, const Numbers& numbers) {
    std::string out(word);
    for (const auto& n : numbers) {
        char text[32];
        std::snprintf(text, sizeof text, "_%g", double(n));
        out += text;
    }
    return caseName(out);
}
template <class T>
std::string numberedName(std::string_view word, std::initializer_list<T> numbers) {
    return numberedName<std::initializer_list<T>>(word, numbers);
}

}  // namespace hdk_test
