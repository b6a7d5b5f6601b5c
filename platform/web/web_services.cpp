#include "web_services.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/base.hpp>

#include "bootstrap.hpp"

// The page's side, in library_hotdog.js.
extern "C" {
void hdk_audio_effect(const char* path, int loop, float pitch, float pan, float gain, unsigned id);
void hdk_audio_effect_stop(unsigned id);
void hdk_audio_effects_stop_all();
void hdk_audio_channel_pause(int music, int paused);
void hdk_audio_channel_volume(int music, float volume);
void hdk_audio_music(const char* path, int loop);
void hdk_audio_music_stop();
void hdk_host_interstitial();
void hdk_host_video();
// Returns the alert's identifier (malloc'ed); texts: title, message, negative, positive, neutral.
char* hdk_host_alert(const char* title, const char* message, const char* negative, const char* positive,
                     const char* neutral);
void hdk_page_message(const char* title, const char* text);
void hdk_page_open(const char* url);
void hdk_storage_restore(const char* dir);
void hdk_storage_keep(const char* dir);
// What the browser's storage holds for a file of the folder now (malloc'ed), or null.
char* hdk_storage_read(const char* dir, const char* name);
// Calls hdk_settings_stored_elsewhere when another tab stores a file of the folder.
void hdk_storage_follow(const char* dir);
}

namespace hdk::web {
namespace {

class WebAudio final : public e2d::AudioPlayer {
public:
    explicit WebAudio(std::string assetDir) : assetDir_(std::move(assetDir)) {}

    // The id is taken before the file is looked up, so a missing file still uses one up and the
    // caller gets a number that was never started. Ids begin at 1. A pitch of zero or less plays
    // as 1, and pan is held to -1..1, while gain is passed on as given.
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override {
        const unsigned id = ++lastId_;
        if (auto path = find(file, "effect"))
            hdk_audio_effect(path->c_str(), loop, pitch > 0 ? pitch : 1.0f, std::clamp(pan, -1.0f, 1.0f), gain, id);
        return id;
    }
    void stopEffect(unsigned id) override { hdk_audio_effect_stop(id); }
    void stopAllEffects() override { hdk_audio_effects_stop_all(); }
    void pauseAllEffects() override { hdk_audio_channel_pause(0, 1); }
    void resumeAllEffects() override { hdk_audio_channel_pause(0, 0); }
    void setEffectsVolume(float v) override {
        effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
        hdk_audio_channel_volume(0, effectsVolume_);
    }
    float effectsVolume() const override { return effectsVolume_; }

    void playMusic(const std::string& file, bool loop) override {
        // When the file is missing the page is not called at all, so music that is already playing
        // is left alone.
        if (auto path = find(file, "music")) hdk_audio_music(path->c_str(), loop);
    }
    void stopMusic() override { hdk_audio_music_stop(); }
    void pauseMusic() override { hdk_audio_channel_pause(1, 1); }
    void resumeMusic() override { hdk_audio_channel_pause(1, 0); }
    void setMusicVolume(float v) override {
        musicVolume_ = std::clamp(v, 0.0f, 1.0f);
        hdk_audio_channel_volume(1, musicVolume_);
    }
    float musicVolume() const override { return musicVolume_; }

private:
    // Relative names are joined to the asset folder: "a.mp3" under "/assets" becomes
    // "/assets/a.mp3". The error_code overload turns a failed lookup into false where the other
    // would throw. Nothing is remembered between calls, so a missing file is logged each time it
    // is asked for.
    std::optional<std::string> find(const std::string& file, const char* what) const {
        const std::filesystem::path p = std::filesystem::path(file).is_absolute() ? file : assetDir_ + "/" + file;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
        e2d::logf("audio: warning: cannot load %s \"%s\" (%s): no such file", what, file.c_str(), p.c_str());
        return std::nullopt;
    }

    std::string assetDir_;
    unsigned lastId_ = 0;
    float effectsVolume_ = 1, musicVolume_ = 1;
};

class WebHost final : public e2d::HostCalls {
public:
    // The method name alone picks the action. An empty string means the call was made and has
    // nothing to return; nullopt means there is no such method.
    std::optional<std::string> callStatic(const std::string& /*classPath*/, const std::string& method,
                                          const std::string& /*descriptor*/,
                                          const std::vector<std::string>& args) override {
        if (method == "displayInterstitial") {
            hdk_host_interstitial();
            return std::string();
        }
        if (method == "ShowRewardedVideo") {
            hdk_host_video();
            return std::string();
        }
        if (method == "showNativeAlert") {
            // Arguments left off the end read as "". The pointers go into `args`, so they hold for
            // the length of the call.
            auto text = [&](std::size_t i) { return i < args.size() ? args[i].c_str() : ""; };
            char* id = hdk_host_alert(text(0), text(1), text(2), text(3), text(4));
            // Copied before the free, since the buffer belongs to this side once the page has
            // returned it. It must not be null: std::string cannot be built from a null pointer.
            std::string result = id;
            std::free(id);
            return result;
        }
        return std::nullopt;
    }
};

class WebPlatform final : public e2d::Platform {
public:
    void messageBox(const std::string& title, const std::string& text) override {
        hdk_page_message(title.c_str(), text.c_str());
    }
    void openUrl(const std::string& url) override { hdk_page_open(url.c_str()); }
};

class BrowserSettings;
BrowserSettings* followed = nullptr;  // the settings of the game in this tab

// Every tab of the page keeps the settings file in its own memory and stores it whole in the
// browser's storage, which all tabs share. So that no tab writes back a stale copy over what
// another stored, a tab takes what the others stored as soon as the browser says so, and
// again just before it stores its own: every key it has not changed itself since its last
// flush gets the stored value. Of two tabs changing one key, the later flush wins.
class BrowserSettings final : public e2d::SettingsStore {
public:
    BrowserSettings(std::unique_ptr<e2d::SettingsStore> file, std::string dir)
        : dir_(std::move(dir)),
          name_(std::filesystem::path(settingsFileIn(dir_)).filename().string()),
          inner_(std::move(file)) {
        followed = this;
        hdk_storage_follow(dir_.c_str());
    }
    ~BrowserSettings() override {
        if (followed == this) followed = nullptr;
        takeOthers();
        inner_.reset();  // flushes what is still unwritten
        hdk_storage_keep(dir_.c_str());
    }
    bool getBool(const std::string& key) const override { return inner_->getBool(key); }
    int getInt(const std::string& key) const override { return inner_->getInt(key); }
    float getFloat(const std::string& key) const override { return inner_->getFloat(key); }
    void setBool(const std::string& key, bool v) override {
        changed_.insert(key);
        inner_->setBool(key, v);
    }
    void setInt(const std::string& key, int v) override {
        changed_.insert(key);
        inner_->setInt(key, v);
    }
    void setFloat(const std::string& key, float v) override {
        changed_.insert(key);
        inner_->setFloat(key, v);
    }
    void flush() override {
        takeOthers();
        inner_->flush();
        changed_.clear();
        hdk_storage_keep(dir_.c_str());
    }

    // What the storage holds now (written in the settings file's own format, doc/settings.md)
    // for every key this tab has not changed since its last flush.
    void takeOthers() {
        char* text = hdk_storage_read(dir_.c_str(), name_.c_str());
        if (!text) return;
        const nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
        std::free(text);
        if (!stored.is_object()) return;  // the file's own reader says what is wrong with it
        for (const auto& [key, entry] : stored.items()) {
            if (changed_.count(key) || !entry.is_object() || !entry.contains("value")) continue;
            const nlohmann::json& value = entry["value"];
            const std::string type = entry.value("type", "");
            if (type == "bool" && value.is_boolean()) inner_->setBool(key, value.get<bool>());
            else if (type == "int" && value.is_number_integer()) inner_->setInt(key, value.get<int>());
            else if (type == "float" && value.is_number()) inner_->setFloat(key, value.get<float>());
        }
    }

private:
    std::string dir_, name_;
    std::unique_ptr<e2d::SettingsStore> inner_;
    std::set<std::string> changed_;  // since the last flush
};

}  // namespace

std::unique_ptr<e2d::AudioPlayer> webAudio(const std::string& assetDir) { return std::make_unique<WebAudio>(assetDir); }
std::unique_ptr<e2d::HostCalls> webHost() { return std::make_unique<WebHost>(); }
std::unique_ptr<e2d::Platform> webPlatform() { return std::make_unique<WebPlatform>(); }
void restoreFolder(const std::string& dir) { hdk_storage_restore(dir.c_str()); }
extern "C" EMSCRIPTEN_KEEPALIVE void hdk_settings_stored_elsewhere() {
    if (followed) followed->takeOthers();
}

std::unique_ptr<e2d::SettingsStore> keptInBrowser(std::unique_ptr<e2d::SettingsStore> file, const std::string& dir) {
    return std::make_unique<BrowserSettings>(std::move(file), dir);
}

}  // namespace hdk::web
