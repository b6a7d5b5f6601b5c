// The silent audio player, the recording audio decorator and the host with no methods.
#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/services.hpp"
#include "json_number.hpp"

namespace e2d {

namespace {

// Plays nothing but keeps what callers can read back: effect ids count up from 1, and volumes are
// remembered after clamping, so that 1.5 reads back as 1 and -0.2 as 0.
class NullAudio final : public AudioPlayer {
public:
    unsigned playEffect(const std::string&, bool, float, float, float) override { return ++lastId_; }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float v) override { effects_ = clamp01(v); }
    float effectsVolume() const override { return effects_; }
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void setMusicVolume(float v) override { music_ = clamp01(v); }
    float musicVolume() const override { return music_; }

private:
    static float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
    unsigned lastId_ = 0;
    float effects_ = 1, music_ = 1;
};

// A decorator that writes each command to the trace and passes it on to the player it wraps.
// Commands are traced before they are forwarded, except playEffect, which needs the inner player's
// id first. Volume queries go straight through and leave no trace.
class RecordingAudio final : public AudioPlayer {
public:
    RecordingAudio(std::unique_ptr<AudioPlayer> inner, TraceSink& trace) : inner_(std::move(inner)), trace_(trace) {}
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override {
        const unsigned id = inner_->playEffect(file, loop, pitch, pan, gain);
        // The id ties this event to a later "effect-stop". Pitch, pan and gain reach the inner
        // player but are not recorded.
        trace_.event("effect", {{"file", file}, {"loop", loop}, {"id", id}});
        return id;
    }
    void stopEffect(unsigned id) override {
        trace_.event("effect-stop", {{"id", id}});
        inner_->stopEffect(id);
    }
    void stopAllEffects() override {
        trace_.event("effects-stop-all", nlohmann::json::object());
        inner_->stopAllEffects();
    }
    void pauseAllEffects() override {
        trace_.event("effects-pause-all", nlohmann::json::object());
        inner_->pauseAllEffects();
    }
    void resumeAllEffects() override {
        trace_.event("effects-resume-all", nlohmann::json::object());
        inner_->resumeAllEffects();
    }
    void setEffectsVolume(float v) override {
        // The value traced is the one asked for, before any clamping by the inner player: over
        // NullAudio, a request for 1.5 is recorded as 1.5 while effectsVolume then returns 1.
        trace_.event("volume", {{"channel", "effects"}, {"value", detail::tidy(v)}});
        inner_->setEffectsVolume(v);
    }
    float effectsVolume() const override { return inner_->effectsVolume(); }
    void playMusic(const std::string& file, bool loop) override {
        trace_.event("music", {{"file", file}, {"loop", loop}});
        inner_->playMusic(file, loop);
    }
    void stopMusic() override {
        trace_.event("music-stop", nlohmann::json::object());
        inner_->stopMusic();
    }
    void pauseMusic() override {
        trace_.event("music-pause", nlohmann::json::object());
        inner_->pauseMusic();
    }
    void resumeMusic() override {
        trace_.event("music-resume", nlohmann::json::object());
        inner_->resumeMusic();
    }
    void setMusicVolume(float v) override {
        trace_.event("volume", {{"channel", "music"}, {"value", detail::tidy(v)}});
        inner_->setMusicVolume(v);
    }
    float musicVolume() const override { return inner_->musicVolume(); }

private:
    std::unique_ptr<AudioPlayer> inner_;
    // Held by reference and not owned, so the sink must outlive this player.
    TraceSink& trace_;
};

class NoHost final : public HostCalls {
public:
    std::optional<std::string> callStatic(const std::string&, const std::string&, const std::string&,
                                          const std::vector<std::string>&) override {
        // An empty optional means that no call was answered, which a caller can tell apart from a
        // method that returned an empty string.
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<AudioPlayer> nullAudio() { return std::make_unique<NullAudio>(); }

std::unique_ptr<AudioPlayer> recordingAudio(std::unique_ptr<AudioPlayer> inner, TraceSink& trace) {
    // RecordingAudio uses its inner player without a null test, so a missing one is replaced here
    // by the silent player; commands are then still traced.
    return std::make_unique<RecordingAudio>(inner ? std::move(inner) : nullAudio(), trace);
}

std::unique_ptr<HostCalls> noHost() { return std::make_unique<NoHost>(); }

}  // namespace e2d
