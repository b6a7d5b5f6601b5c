// The header of a script recorded from a window (--record FILE): two comment lines naming
// the shell command that replays it. Every value in it is quoted, so that nothing a path or
// an app setting holds (a quote, a line break) can end the comment and become a command;
// the header reads back to the same values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hdk {

struct RecordingHeader {
    std::string script;                    // FILE as given to --record; its settings are FILE.data
    std::vector<std::string> appSettings;  // the run's --NAME VALUE words, in order
    bool operator==(const RecordingHeader&) const = default;
};

// The header's lines, each ending in '\n'. Empty when its command would not fit a script
// line (script::kMaxLineLength): the replay could not read it.
std::string writeRecordingHeader(const RecordingHeader& h);

// The header at the start of a script's text, as writeRecordingHeader wrote it; nullopt
// when the text starts otherwise (a script written by hand).
std::optional<RecordingHeader> readRecordingHeader(std::string_view text);

}  // namespace hdk
