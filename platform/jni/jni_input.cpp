/*
 * Vets touches, level numbers and start folders, answering true to go on or false after one log
 * line. The checks share no state and need no order among themselves. Only the folder check
 * touches the disk: it may create the data folder and, for a moment, puts a file in it.
 */
#include "jni_input.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <e2d/base.hpp>

namespace hdk::jni {
namespace {

namespace fs = std::filesystem;

// Why settings cannot be kept in `dir`, or "" when they can. Only a file really made there
// tells: a root process passes every permission check, yet cannot write into /proc/self.
std::string whyNoSettingsIn(const std::string& dir) {
    if (dir.empty()) return "an empty path";
    std::error_code ec;
    // A folder that already exists leaves ec clear, so ec is tested and not the returned bool.
    fs::create_directories(dir, ec);
    if (!ec && !fs::is_directory(dir, ec)) return "not a folder";
    if (ec) return ec.message();
    std::string name = dir + "/.settings-probe-XXXXXX";
    // mkstemp writes the name it picked over the X's, so it needs a writable, null-terminated
    // copy; unlink then removes the file by that name.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(path.data());
    return "";
}

}  // namespace

bool touchAccepted(int phase, int pointerId, float x, float y) {
    if (phase < 0 || phase > 3) {
        e2d::logf("jni: GameLib.touch: unknown phase %d (0 began, 1 moved, 2 ended, 3 cancelled); ignored", phase);
        return false;
    }
    if (pointerId < 0 || pointerId > kMaxPointerId) {
        e2d::logf("jni: GameLib.touch: pointer id %d is outside 0 to %d; ignored", pointerId, kMaxPointerId);
        return false;
    }
    // Only NaN and infinities are refused: a finite point off the screen, such as (-5, 20),
    // passes.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        e2d::logf("jni: GameLib.touch: the point (%g, %g) is not a point of the screen; ignored", double(x), double(y));
        return false;
    }
    return true;
}

bool levelAccepted(int level, int levels) {
    if (level >= 1 && level <= levels) return true;
    e2d::logf("jni: GameLib.setLevel: the game has levels 1 to %d, not %d; ignored", levels, level);
    return false;
}

bool startFoldersAccepted(const std::optional<std::string>& dataDir, const std::optional<std::string>& assetDir) {
    auto shown = [](const std::optional<std::string>& d) { return d ? "\"" + *d + "\"" : std::string("null"); };
    // A null folder is settled before whyNoSettingsIn could dereference it; an empty reason means
    // the folder will do.
    if (const std::string why = dataDir ? whyNoSettingsIn(*dataDir) : "no folder given"; !why.empty()) {
        e2d::logf("jni: GameLib.start: the data folder %s cannot hold the settings (%s); refused",
                  shown(dataDir).c_str(), why.c_str());
        return false;
    }
    std::error_code ec;
    if (!assetDir || !fs::is_directory(*assetDir, ec)) {
        // The joined message is a temporary that lives until logf returns, so its c_str() holds
        // for the call.
        e2d::logf("jni: GameLib.start: the asset folder %s is not a folder%s; refused", shown(assetDir).c_str(),
                  ec ? (" (" + ec.message() + ")").c_str() : "");
        return false;
    }
    return true;
}

}  // namespace hdk::jni
