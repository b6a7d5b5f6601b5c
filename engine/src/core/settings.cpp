// Settings stores: the file-backed one, the in-memory one and the recording decorator.
//
// File format (see doc/settings.md): one JSON object, one member per key, each holding its
// type and value, written with sorted keys and one key per line:
//
//   {
//     "AdScaleRatio": {"type": "float", "value": 0.75},
//     "Fisttime": {"type": "bool", "value": true},
//     "VedioAd1": {"type": "int", "value": 1}
//   }
//
// A flush writes "<file>.tmp.<pid>.<n>", syncs it, renames it over the file and syncs the
// folder, so a process killed at any moment leaves either the old or the new file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <variant>

#include <nlohmann/json.hpp>

#include "e2d/asset_file.hpp"
#include "e2d/base.hpp"
#include "e2d/debug.hpp"
#include "e2d/services.hpp"
#include "json_number.hpp"
#include "settings_io.hpp"

namespace e2d {

namespace {

namespace fs = std::filesystem;

using Value = std::variant<bool, int, float>;
using Values = std::map<std::string, Value>;

const char* typeName(const Value& v) {
    switch (v.index()) {
        case 0: return "bool";
        case 1: return "int";
        default: return "float";
    }
}

template <class T>
T read(const Values& values, const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) return T{};
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return T{};
}

class MemorySettings : public SettingsStore {
public:
    explicit MemorySettings(Values values = {}) : values_(std::move(values)) {}
    bool getBool(const std::string& key) const override { return read<bool>(values_, key); }
    int getInt(const std::string& key) const override { return read<int>(values_, key); }
    float getFloat(const std::string& key) const override { return read<float>(values_, key); }
    void setBool(const std::string& key, bool v) override { set(key, v); }
    void setInt(const std::string& key, int v) override { set(key, v); }
    void setFloat(const std::string& key, float v) override { set(key, v); }
    void flush() override { dirty_ = false; }

protected:
    void set(const std::string& key, Value v) {
        auto it = values_.find(key);
        if (it != values_.end() && it->second == v) return;
        values_[key] = v;
        dirty_ = true;
    }
    Values values_;
    bool dirty_ = false;
};

std::string render(const Values& values) {
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, v] : values) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        out += nlohmann::json(key).dump();
        out += ": {\"type\": \"";
        out += typeName(v);
        out += "\", \"value\": ";
        if (const bool* b = std::get_if<bool>(&v)) {
            out += *b ? "true" : "false";
        } else if (const int* i = std::get_if<int>(&v)) {
            out += std::to_string(*i);
        } else {
            const float f = std::get<float>(v);
            if (!std::isfinite(f)) {
                out += "0.0";  // JSON has no infinities; such a value is meaningless here anyway
            } else {
                const std::string text = detail::shortestText(f);  // reads back exactly
                out += text;
                if (text.find_first_of(".eE") == std::string::npos) out += ".0";
            }
        }
        out += "}";
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

// Halfway between the largest float and the next power of two: from there on, a number
// rounds to infinity.
constexpr double kFloatRoundsToInfinity = 0x1.ffffffp127;

// Numbers too big for a signed 64-bit integer come as unsigned ones; read as signed they
// would wrap.
bool fitsInt(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(INT_MAX);
    return v.is_number_integer() && v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
}

// Parses the file's text; returns an error message, or "" on success.
std::string parse(const std::string& text, Values& out) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return "not valid JSON";
    if (!doc.is_object()) return "not a JSON object";
    for (const auto& [key, entry] : doc.items()) {
        if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") || !entry["type"].is_string())
            return "entry \"" + key + "\" lacks a type or a value";
        const std::string type = entry["type"].get<std::string>();
        const auto& v = entry["value"];
        if (type == "bool" && v.is_boolean()) {
            out[key] = v.get<bool>();
        } else if (type == "int" && fitsInt(v)) {
            out[key] = int(v.get<std::int64_t>());
        } else if (type == "float" && v.is_number() && std::abs(v.get<double>()) < kFloatRoundsToInfinity) {
            // The shortest text of the largest float reads as a double just above it.
            const double d = v.get<double>();
            out[key] = float(std::clamp(d, -double(FLT_MAX), double(FLT_MAX)));
        } else {
            return "entry \"" + key + "\" has a bad " + type + " value";
        }
    }
    return "";
}

// What the settings path holds, read without changing anything.
struct Found {
    enum Kind { Nothing, Text, Unreadable } kind = Nothing;
    std::string text;  // Text: the whole file
    std::string what;  // Unreadable: what was found there ("is a FIFO", ...)
};

// Ours are a few hundred bytes; anything this big is no settings file of ours.
constexpr std::size_t kMaxFileSize = 1 << 20;

Found unreadable(std::string what) { return {Found::Unreadable, {}, std::move(what)}; }
Found unreadable(const char* what, int err) { return unreadable(std::string(what) + " (" + std::strerror(err) + ")"); }

detail::SettingsIo& currentIo();

// Only a regular file is opened (a FIFO would block the start, a device read forever), and
// only up to kMaxFileSize.
Found readFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Found{} : unreadable("cannot be looked at", errno);
    const bool link = S_ISLNK(st.st_mode);
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return link ? unreadable("is a link to nothing") : Found{};
        if (errno == ELOOP) return unreadable("is a loop of links");
        return unreadable("cannot be looked at", errno);
    }
    if (!S_ISREG(st.st_mode))
        return unreadable(std::string("is ") + (link ? "a link to " : "") + kindOfFile(st.st_mode));
    const int fd = currentIo().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return unreadable("cannot be opened", errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Looked at again as opened: the name may have been replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return unreadable("changed while it was opened");
    Found f{Found::Text, {}, {}};
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable("cannot be read", errno);
        if (n == 0) return f;
        f.text.append(buf, std::size_t(n));
        if (f.text.size() > kMaxFileSize)
            return unreadable("is larger than " + std::to_string(kMaxFileSize) + " bytes");
    }
}

detail::SettingsIo& currentIo() {
    static detail::SettingsIo io{[](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
                                 ::write, ::fsync, ::close, ::rename};
    return io;
}

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = currentIo().write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

class FileSettings final : public MemorySettings {
public:
    explicit FileSettings(std::string path) : path_(std::move(path)) { load(); }
    ~FileSettings() override {
        if (dirty_) flush();
    }
    void flush() override {
        if (!readOnly_ && write()) {
            dirty_ = false;
            lastFailure_.clear();
        }
    }

private:
    void load() {
        removeLeftovers();
        Found found = readFile(path_);
        if (found.kind == Found::Nothing) return;
        if (found.kind == Found::Unreadable) {
            // Whatever it holds may still be good: never replace it.
            readOnly_ = true;
            logf("settings: \"%s\" %s; left as it is and never written, the values stay in memory", path_.c_str(),
                 found.what.c_str());
            return;
        }
        const std::string problem = parse(found.text, values_);
        if (problem.empty()) return;
        values_.clear();
        // Keep the broken file for inspection, never overwriting an earlier one.
        std::error_code ec;
        std::string aside = path_ + ".corrupt";
        for (int i = 1; fs::exists(aside, ec); ++i) aside = path_ + ".corrupt." + std::to_string(i);
        fs::rename(path_, aside, ec);
        if (ec)
            logf("settings: \"%s\" is unusable (%s) and could not be moved aside (%s); starting with empty settings",
                 path_.c_str(), problem.c_str(), ec.message().c_str());
        else
            logf("settings: \"%s\" is unusable (%s); kept as \"%s\", starting with empty settings", path_.c_str(),
                 problem.c_str(), aside.c_str());
    }

    // Temporary files of flushes that were killed half-way: "<file>.tmp" of earlier builds,
    // and "<file>.tmp.<pid>.<n>" of processes that no longer run. Those of a process still
    // running belong to its flush in progress.
    void removeLeftovers() const {
        std::error_code ec;
        fs::remove(path_ + ".tmp", ec);
        const fs::path target(writtenPath(ec));
        const std::string prefix = target.filename().string() + ".tmp.";
        const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            long pid = 0;
            const char* digits = name.c_str() + prefix.size();
            const auto [end, err] = std::from_chars(digits, name.c_str() + name.size(), pid);
            if (err != std::errc() || end == digits || *end != '.' || pid <= 0 || pid == long(::getpid())) continue;
            if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove(entry.path(), ec);
        }
    }

    // A name no other flush uses: this process's id and a count of its flushes.
    static std::string temporaryName(const std::string& target) {
        static std::atomic<unsigned> count{0};
        return target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++count);
    }

    // The file a flush replaces: the settings file, or the one it leads to when it is a
    // link (someone keeps it elsewhere; replacing the link would leave that file behind
    // for ever). `ec` is set when the link leads nowhere.
    std::string writtenPath(std::error_code& ec) const {
        struct stat st {};
        if (::lstat(path_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path_;
        const fs::path resolved = fs::canonical(path_, ec);
        return ec ? path_ : resolved.string();
    }

    bool write() {
        const std::string data = render(values_);
        std::error_code ec;
        const std::string written = writtenPath(ec);
        if (ec) {
            errno = ec.value();
            return fail("cannot follow the link " + path_, "link");
        }
        const fs::path target(written);
        const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
        fs::create_directories(dir, ec);
        const detail::SettingsIo& io = currentIo();
        // Made new, never through a link planted in its place; a name taken is left alone.
        std::string tmp;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            tmp = temporaryName(written);
            fd = io.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) return fail("cannot create " + tmp, "create");
        const bool ok = writeAll(fd, data) && io.fsync(fd) == 0;
        const int err = errno;
        io.close(fd);
        if (!ok) {
            errno = err;
            ::unlink(tmp.c_str());
            return fail("cannot write " + tmp, "write");
        }
        if (io.rename(tmp.c_str(), written.c_str()) != 0) {
            const int e = errno;
            ::unlink(tmp.c_str());
            errno = e;
            return fail("cannot replace " + written, "replace");
        }
        // Until the folder is synced the rename may not survive a power cut: say so, and
        // keep the values dirty so the next flush tries again.
        const int dfd = io.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (dfd >= 0) {
            const bool synced = io.fsync(dfd) == 0;
            const int e = errno;
            io.close(dfd);
            errno = e;
            if (!synced) return fail("cannot sync the folder of " + written, "sync");
        }
        return true;
    }

    // Said once per cause: a folder that cannot be written fails every flush the same
    // way. The step and the system's reason make the cause (the temporary name changes at
    // each flush); it is said again when it changes, or after a flush that worked.
    bool fail(const std::string& what, const char* step) {
        const std::string reason = std::strerror(errno);
        std::string cause = std::string(step) + ": " + reason;
        if (cause != lastFailure_) logf("settings: %s (%s); the values stay in memory", what.c_str(), reason.c_str());
        lastFailure_ = std::move(cause);
        return false;
    }

    std::string path_;
    bool readOnly_ = false;    // what is there could not be read
    std::string lastFailure_;  // the cause of the last failed flush, since said
};

class RecordingSettings final : public SettingsStore {
public:
    RecordingSettings(std::unique_ptr<SettingsStore> inner, TraceSink& trace)
        : inner_(std::move(inner)), trace_(trace) {}
    bool getBool(const std::string& key) const override { return inner_->getBool(key); }
    int getInt(const std::string& key) const override { return inner_->getInt(key); }
    float getFloat(const std::string& key) const override { return inner_->getFloat(key); }
    void setBool(const std::string& key, bool v) override {
        trace_.event("setting", {{"key", key}, {"type", "bool"}, {"value", v}});
        inner_->setBool(key, v);
    }
    void setInt(const std::string& key, int v) override {
        trace_.event("setting", {{"key", key}, {"type", "int"}, {"value", v}});
        inner_->setInt(key, v);
    }
    void setFloat(const std::string& key, float v) override {
        trace_.event("setting", {{"key", key}, {"type", "float"}, {"value", detail::tidy(v)}});
        inner_->setFloat(key, v);
    }
    void flush() override {
        trace_.event("flush", nlohmann::json::object());
        inner_->flush();
    }

private:
    std::unique_ptr<SettingsStore> inner_;
    TraceSink& trace_;
};

}  // namespace

namespace detail {

SettingsIo setSettingsIoForTest(const SettingsIo& io) {
    const SettingsIo previous = currentIo();
    currentIo() = io;
    return previous;
}

std::string parseSettingsText(const std::string& text, std::string* canonical) {
    Values values;
    std::string problem = parse(text, values);
    if (problem.empty() && canonical) *canonical = render(values);
    return problem;
}

}  // namespace detail

std::unique_ptr<SettingsStore> openSettingsFile(const std::string& path) {
    return std::make_unique<FileSettings>(path);
}

std::unique_ptr<SettingsStore> readSettingsFile(const std::string& path) {
    const Found found = readFile(path);
    Values values;
    if (found.kind == Found::Unreadable) {
        logf("settings: \"%s\" %s; read as empty", path.c_str(), found.what.c_str());
    } else if (found.kind == Found::Text) {
        const std::string problem = parse(found.text, values);
        if (!problem.empty()) {
            values.clear();
            logf("settings: \"%s\" is unusable (%s); read as empty", path.c_str(), problem.c_str());
        }
    }
    return std::make_unique<MemorySettings>(std::move(values));
}

std::unique_ptr<SettingsStore> memorySettings() { return std::make_unique<MemorySettings>(); }

std::unique_ptr<SettingsStore> recordingSettings(std::unique_ptr<SettingsStore> inner, TraceSink& trace) {
    return std::make_unique<RecordingSettings>(inner ? std::move(inner) : memorySettings(), trace);
}

}  // namespace e2d
