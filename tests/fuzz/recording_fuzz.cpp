// A recording's header: whatever the values (the script's path, the app settings; words of
// a command line, so never holding a NUL) it reads back to the same values, and its lines
// stay comments: a script made of a header and one command has that command alone. Any
// text either reads as a header that writes back to itself, or as none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "recording_header.hpp"
#include "script.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "recording fuzz: %s\n", what);
    std::abort();
}

// The input split at its NULs: the script's path, then the app setting words.
hdk::RecordingHeader valuesOf(const std::string& bytes) {
    hdk::RecordingHeader h;
    std::size_t from = 0, nul = bytes.find('\0');
    h.script = bytes.substr(0, nul);
    while (nul != std::string::npos) {
        from = nul + 1;
        nul = bytes.find('\0', from);
        h.appSettings.push_back(bytes.substr(from, nul == std::string::npos ? nul : nul - from));
    }
    return h;
}

void checkWritten(const hdk::RecordingHeader& h) {
    const std::string header = hdk::writeRecordingHeader(h);
    if (header.empty()) {
        // Refused only when too long for a script line: quoted, a byte takes at most 4.
        std::size_t most = 56 + (4 * (h.script.size() + 5) + 3) + (4 * h.script.size() + 3);
        for (const std::string& a : h.appSettings) most += 1 + 4 * a.size() + 3;
        if (most <= hdk::script::kMaxLineLength) broken("a header that fits a line was refused");
        return;
    }
    std::size_t lines = 0;
    for (std::size_t at = 0; at < header.size(); at = header.find('\n', at) + 1) {
        if (header[at] != '#') broken("a header line that is not a comment");
        if (header.find('\n', at) - at > hdk::script::kMaxLineLength) broken("a header line too long to be read");
        ++lines;
    }
    if (lines != 2 || header.back() != '\n') broken("the header is not two whole lines");
    if (hdk::readRecordingHeader(header) != h) broken("the header read back to other values");
    try {
        const hdk::script::Script s = hdk::script::parse(header + "dump\n");
        if (s.lines.size() != 1 || s.lines[0].number != 3 ||
            !std::holds_alternative<hdk::script::Dump>(s.lines[0].command))
            broken("the header became a command");
    } catch (const hdk::script::Error&) { broken("the header is not a valid script"); }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkWritten(valuesOf(bytes));
    if (const std::optional<hdk::RecordingHeader> read = hdk::readRecordingHeader(bytes)) {
        const std::string again = hdk::writeRecordingHeader(*read);
        if (!again.empty() && hdk::readRecordingHeader(again) != read) broken("a header read did not write back");
    }
    return 0;
}
