/*
 * Writes a recording's script name and app settings as a shell command inside comment lines, and
 * reads exactly that form back. The writer quotes the values with shellQuote; the reader splits
 * the line with shellWords and compares the fixed words around the values. Both sides have to
 * change together: after a change to the wording or quoting on one side, a recorded header reads
 * as nullopt, like a script written by hand.
 */
#include "recording_header.hpp"

#include <cstdio>

#include "script.hpp"

namespace hdk {
namespace {

constexpr std::string_view kFirstLine =
    "# A window session recorded with --record; it replays headless to the same trace with\n";
constexpr std::string_view kCommandStart = "#   ";
constexpr std::string_view kDataSuffix = ".data";

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and
// count as control characters.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// '...' keeps every byte but the quote itself as it is; a line break would end the
// comment, so a word holding control characters takes $'...' (a POSIX shell's quoting
// with escapes), where they are written as \xHH.
std::string shellQuote(std::string_view word) {
    bool control = false;
    for (unsigned char c : word) control = control || isControl(c);
    // A single control character puts the whole word into the $'...' form. An empty word becomes
    // '' and so still counts as a word.
    std::string out = control ? "$'" : "'";
    for (unsigned char c : word) {
        // Plain quotes know no escapes, so the quote is closed, \' added and the quote opened
        // again: it's becomes 'it'\''s'.
        if (c == '\'') out += control ? "\\'" : "'\\''";
        else if (control && c == '\\') out += "\\\\";
        else if (control && isControl(c)) {
            // Room for \x, two digits and the final zero. The reader takes exactly two digits, so
            // a line break before "1" is written \x0a1 and reads back as both characters.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else out += char(c);
    }
    return out + "'";
}

// Lower case only, as %02x writes it; -1 for anything else.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The words of a command line as shellQuote writes them, one space apart: plain
// characters, '...', \' and $'...' (escapes \\, \' and \xHH) run together into a word.
// nullopt for anything else.
std::optional<std::vector<std::string>> shellWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        std::string word;
        if (line[i] == ' ') return std::nullopt;  // one space between words, none around
        // Pieces are joined until a space outside quotes: 'it', \' and 's' make the one word it's.
        while (i < line.size() && line[i] != ' ') {
            const char c = line[i];
            if (c == '\'') {
                const std::size_t end = line.find('\'', i + 1);
                if (end == std::string_view::npos) return std::nullopt;
                word.append(line.substr(i + 1, end - i - 1));
                i = end + 1;
            } else if (c == '\\') {
                if (i + 1 >= line.size() || line[i + 1] != '\'') return std::nullopt;
                word += '\'';
                i += 2;
            } else if (c == '$') {
                if (i + 1 >= line.size() || line[i + 1] != '\'') return std::nullopt;
                // Ends with i on the closing quote, which the ++i after the loop steps over.
                for (i += 2;; ++i) {
                    if (i >= line.size()) return std::nullopt;
                    if (line[i] == '\'') break;
                    if (line[i] != '\\') {
                        word += line[i];
                        continue;
                    }
                    if (++i >= line.size()) return std::nullopt;
                    if (line[i] == '\\' || line[i] == '\'') word += line[i];
                    else if (line[i] == 'x' && i + 2 < line.size() && hexDigit(line[i + 1]) >= 0 &&
                             hexDigit(line[i + 2]) >= 0) {
                        // For \x0a this is 0 * 16 + 10, a line break.
                        word += char(hexDigit(line[i + 1]) * 16 + hexDigit(line[i + 2]));
                        i += 2;
                    } else return std::nullopt;
                }
                ++i;
            } else {
                word += c;
                ++i;
            }
        }
        words.push_back(std::move(word));
        // Steps over the one space after a word. A space that ends the line is refused, as no word
        // follows it.
        if (i < line.size() && ++i == line.size()) return std::nullopt;
    }
    return words;
}

}  // namespace

std::string writeRecordingHeader(const RecordingHeader& h) {
    std::string command = std::string(kCommandStart) + "cp -r " + shellQuote(h.script + std::string(kDataSuffix)) +
                          " DIR && hotdog --headless --script " + shellQuote(h.script) + " --data DIR";
    for (const std::string& a : h.appSettings) command += " " + shellQuote(a);
    // Measured without the line break.
    if (command.size() > script::kMaxLineLength) return "";
    return std::string(kFirstLine) + command + "\n";
}

std::optional<RecordingHeader> readRecordingHeader(std::string_view text) {
    // substr stops at the end of a short text, which then simply compares unequal.
    if (text.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
    text.remove_prefix(kFirstLine.size());
    if (text.substr(0, kCommandStart.size()) != kCommandStart) return std::nullopt;
    text.remove_prefix(kCommandStart.size());
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<std::vector<std::string>> words = shellWords(text.substr(0, end));
    // The empty entries, at 2 and 8, are the places of the quoted values; the comparison below
    // skips them.
    const std::vector<std::string> fixed = {"cp",         "-r",       "", "DIR",    "&&", "hotdog",
                                            "--headless", "--script", "", "--data", "DIR"};
    // The size check comes first, so that the indexing below stays in range.
    if (!words || words->size() < fixed.size()) return std::nullopt;
    for (std::size_t i = 0; i < fixed.size(); ++i)
        if (!fixed[i].empty() && (*words)[i] != fixed[i]) return std::nullopt;
    RecordingHeader h;
    h.script = (*words)[8];
    // The script is named twice, and the two must agree: "a.txt" needs "a.txt.data".
    if ((*words)[2] != h.script + std::string(kDataSuffix)) return std::nullopt;
    // What follows the 11 fixed places is app settings; whether they form pairs is not checked
    // here.
    h.appSettings.assign(words->begin() + std::ptrdiff_t(fixed.size()), words->end());
    return h;
}

}  // namespace hdk
