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
// A flush writes "<file>.tmp", syncs it, renames it over the file and syncs the folder, so
// a process killed at any moment leaves either the old or the new file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "e2d/base.hpp"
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
        } else if (type == "int" && v.is_number_integer() && v.get<long long>() >= INT_MIN &&
                   v.get<long long>() <= INT_MAX) {
            out[key] = int(v.get<long long>());
        } else if (type == "float" && v.is_number() && std::abs(v.get<double>()) <= FLT_MAX) {
            out[key] = v.get<float>();
        } else {
            return "entry \"" + key + "\" has a bad " + type + " value";
        }
    }
    return "";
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
        if (write()) dirty_ = false;
    }

private:
    void load() {
        std::error_code ec;
        fs::remove(path_ + ".tmp", ec);  // what a flush killed half-way left behind
        if (!fs::exists(path_, ec)) return;
        std::ifstream in(path_, std::ios::binary);
        std::string problem;
        if (!in) {
            problem = std::string("cannot be opened: ") + std::strerror(errno);
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            if (in.bad()) problem = "cannot be read";
            else problem = parse(text.str(), values_);
        }
        if (problem.empty()) return;
        values_.clear();
        // Keep the broken file for inspection, never overwriting an earlier one.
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

    bool write() {
        const std::string data = render(values_);
        const fs::path target(path_);
        const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::error_code ec;
        fs::create_directories(dir, ec);
        const std::string tmp = path_ + ".tmp";
        const detail::SettingsIo& io = currentIo();
        const int fd = io.open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return fail("cannot create " + tmp);
        const bool ok = writeAll(fd, data) && io.fsync(fd) == 0;
        const int err = errno;
        io.close(fd);
        if (!ok) {
            errno = err;
            ::unlink(tmp.c_str());
            return fail("cannot write " + tmp);
        }
        if (io.rename(tmp.c_str(), path_.c_str()) != 0) {
            const int e = errno;
            ::unlink(tmp.c_str());
            errno = e;
            return fail("cannot replace " + path_);
        }
        // Until the folder is synced the rename may not survive a power cut: say so, and
        // keep the values dirty so the next flush tries again.
        const int dfd = io.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (dfd >= 0) {
            const bool synced = io.fsync(dfd) == 0;
            const int e = errno;
            io.close(dfd);
            errno = e;
            if (!synced) return fail("cannot sync the folder of " + path_);
        }
        return true;
    }

    bool fail(const std::string& what) {
        logf("settings: %s (%s); the values stay in memory", what.c_str(), std::strerror(errno));
        return false;
    }

    std::string path_;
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

std::unique_ptr<SettingsStore> memorySettings() { return std::make_unique<MemorySettings>(); }

std::unique_ptr<SettingsStore> recordingSettings(std::unique_ptr<SettingsStore> inner, TraceSink& trace) {
    return std::make_unique<RecordingSettings>(inner ? std::move(inner) : memorySettings(), trace);
}

}  // namespace e2d
