/*
 * Decides whether a recording may take over the folder beside its script, then empties and refills
 * that folder. keepStartingSettings repeats none of the checks, so whyNotRecord has to approve the
 * same script and data folder first. The file system calls report through std::error_code, so a
 * failure there becomes text for the user and not an exception.
 */
#include "recording_folder.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <e2d/base.hpp>

#include "bootstrap.hpp"

namespace hdk {
namespace {

namespace fs = std::filesystem;

fs::path keptFolder(const std::string& script) { return script + ".data"; }

// The path with every link and "..", "." resolved as far as it exists, so that two
// spellings of one place compare equal.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::absolute(p, ec);
    // When links cannot be resolved, the absolute path stands and is only tidied as text.
    if (const fs::path c = fs::weakly_canonical(r, ec); !ec) r = c;
    r = r.lexically_normal();
    // "/a/b/" has an empty file name and becomes "/a/b"; the root "/" stays as it is.
    return r.has_filename() || r == r.root_path() ? r : r.parent_path();  // no trailing "/"
}

// Compares whole path components, so "/a/bc" is not within "/a/b", while a path is within itself.
// Both paths should come from resolved(), since a trailing "/" would count as one more component.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i) return false;
    return true;
}

std::string shown(const fs::path& p) { return "\"" + e2d::printable(p.string()) + "\""; }

bool isRecordersFile(const fs::path& name) { return name == kRecordingMark || name == "settings.json"; }

}  // namespace

std::string whyNotRecord(const std::string& script, const std::string& dataDir) {
    const fs::path keep = keptFolder(script);
    if (const fs::path data = resolved(dataDir); isWithin(data, resolved(keep)))
        return "the data folder " + shown(dataDir) + (data == resolved(keep) ? " is " : " lies in ") + shown(keep) +
               ", which --record replaces with the settings the run starts from: play a copy of it, or record to "
               "another FILE";
    if (resolved(script) == resolved(settingsFileIn(dataDir)))
        return "the recording " + shown(script) + " is the settings file being played: record to another FILE";
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a folder is refused below and not
    // followed.
    const fs::file_status st = fs::symlink_status(keep, ec);
    // Tested before ec, because a missing path may set ec too, and here it is the good case.
    if (st.type() == fs::file_type::not_found) return "";
    const std::string notOurs = shown(keep) + " was not written by --record";
    const std::string what = ": move it away, or record to another FILE";
    if (ec) return "cannot look at " + shown(keep) + ": " + ec.message();
    if (fs::is_symlink(st)) return notOurs + " (it is a link)" + what;
    if (!fs::is_directory(st)) return notOurs + " (it is not a folder)" + what;
    if (!fs::exists(keep / kRecordingMark, ec)) return notOurs + " (it has no " + kRecordingMark + ")" + what;
    // A failed increment turns the iterator into the end, so ec is read after the loop to tell an
    // unreadable folder from one that passed.
    for (fs::directory_iterator it(keep, ec), end; !ec && it != end; it.increment(ec))
        if (!isRecordersFile(it->path().filename()))
            return shown(keep) + " holds " + shown(it->path().filename()) + ", which --record did not write" + what;
    if (ec) return "cannot look into " + shown(keep) + ": " + ec.message();
    return "";
}

bool keepStartingSettings(const std::string& script, const std::string& dataDir, std::string& error) {
    const fs::path keep = keptFolder(script);
    std::error_code ec;
    // Each step runs only while ec is clear, so the first failure is the one reported. Removing a
    // file that is not there is no error.
    for (const fs::path& name : {fs::path(kRecordingMark), fs::path("settings.json")})
        if (!ec) fs::remove(keep / name, ec);
    // remove, unlike remove_all, fails on a folder that still holds something, so a file added
    // since the check is not deleted.
    if (!ec) fs::remove(keep, ec);
    if (!ec) fs::create_directories(keep, ec);
    const fs::path settings = settingsFileIn(dataDir);
    if (!ec && fs::exists(settings, ec)) fs::copy_file(settings, keep / "settings.json", ec);
    // The mark goes first on removal and comes last here, so it is not written unless the settings
    // step succeeded.
    if (!ec) {
        std::ofstream mark(keep / kRecordingMark);
        mark << "The settings the recording beside this folder started from, kept by hotdog --record. A new\n"
                "recording to the same file replaces this folder; replay from a copy of it (the script's first\n"
                "lines say how).\n";
        // A failed open or write shows up here at the latest. Streams carry no error code, so
        // errno is used, or EIO when it is zero.
        if (!mark.flush()) ec = std::error_code(errno ? errno : EIO, std::generic_category());
    }
    if (ec) error = "cannot keep the starting settings in " + shown(keep) + ": " + ec.message();
    return !ec;
}

}  // namespace hdk
