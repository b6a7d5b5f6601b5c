// The settings file reader: any text is either read or refused with a reason, and what a
// flush writes of the values read is read back to exactly the same values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/settings_io.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string written;
    if (!e2d::detail::parseSettingsText(text, &written).empty()) return 0;
    std::string again;
    const std::string problem = e2d::detail::parseSettingsText(written, &again);
    if (!problem.empty() || again != written) {
        std::fprintf(stderr,
                     "settings fuzz: a flushed file does not read back (%s)\n--- written:\n%s\n--- again:\n%s\n",
                     problem.c_str(), written.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
