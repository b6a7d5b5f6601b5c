// Scenario scripts: any text either parses into commands the runner can play as they
// are, or fails with a script::Error naming a line of the text. Nothing else escapes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "script.hpp"

namespace {

using namespace hdk::script;

// Feeds arbitrary bytes to the script parser and checks whatever comes back. Parsed lines must
// carry rising line numbers and go through `check`, which tests each command's values by its type.
// A parse error must name a line of the text and begin its message with it. A broken rule ends in
// `abort`, which is no exception, so the `catch` around the parse cannot swallow it.
[[noreturn]] void broken(const char* what, int line) {
    std::fprintf(stderr, "script fuzz: %s (line %d)\n", what, line);
    std::abort();
}

bool finite(e2d::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void check(const Line& l) {
    const int n = l.number;
    // A command type with no branch here passes unchecked, so a new type with limits of its own
    // needs its own branch.
    std::visit(
        [n](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Wait>) {
                if (c.frames < 0) broken("wait of a negative number of frames", n);
            } else if constexpr (std::is_same_v<C, Touch>) {
                if (!finite(c.at) || c.id < 0) broken("touch with a bad point or finger", n);
            } else if constexpr (std::is_same_v<C, Tap>) {
                if (!finite(c.at)) broken("tap at a bad point", n);
            } else if constexpr (std::is_same_v<C, Drag>) {
                if (!finite(c.from) || !finite(c.to) || c.moves < 1 || c.frames < 0)
                    broken("drag with bad points, moves or time", n);
            } else if constexpr (std::is_same_v<C, Host>) {
                if (c.method.empty()) broken("host call without a method", n);
            } else if constexpr (std::is_same_v<C, Shot>) {
                if (c.file.size() < 5) broken("shot without a file name", n);
            }
        },
        l.command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Newlines plus one: empty text counts as 1 line, "a\nb" as 2 and "a\nb\n" as 3, so a number
    // just past a final newline is still accepted.
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    try {
        const Script s = parse(text);
        int last = 0;
        for (const Line& l : s.lines) {
            // Starting from 0 makes the first number at least 1, and two commands cannot share a
            // line. The first test also keeps negative numbers away from the unsigned cast.
            if (l.number <= last || std::size_t(l.number) > lines) broken("line numbers out of order", l.number);
            last = l.number;
            check(l);
        }
    } catch (const Error& e) {
        if (e.line < 1 || std::size_t(e.line) > lines) broken("error names a line that is not there", e.line);
        const std::string prefix = "line " + std::to_string(e.line) + ": ";
        // `rfind` from position 0 can match only at the start, so this is a starts-with test.
        if (std::string(e.what()).rfind(prefix, 0) != 0) broken("error message without its line", e.line);
    }
    return 0;
}
