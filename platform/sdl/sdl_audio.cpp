// Effects play on mixer channels, one channel per effect, so that an effect id can be
// stopped on its own; music plays on the mixer's music stream.
//
// A stopped effect fades out over a few milliseconds instead of stopping mid-wave, which
// clicks. The mixer's own fade (Mix_FadeOutChannel) sets a channel's volume once per
// buffer it mixes (23 ms here) and halts the channel at the first buffer after the fade's
// time, so a fade that short would be the same cut; an effect on the channel ramps each
// sample down instead, and the channel is halted once it has gone quiet.
#include "sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <e2d/asset_file.hpp>
#include <e2d/base.hpp>

namespace hdk {
namespace {

constexpr int kInitialChannels = 16;
constexpr int kRate = 44100, kBufferFrames = 1024;
constexpr int kFadeOutMs = 5;
// Our effects last a few seconds (the longest about 2 s).
constexpr double kMaxEffectSeconds = 30;

int mixerVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// The ramp of one channel's fade-out, run by the mixer on its samples (16-bit, as the
// device was opened) before they are mixed; silence once it is over.
struct FadeOut {
    int channels = 2;
    int length = 1;            // frames the ramp takes
    std::atomic<int> left{0};  // frames of it still to come
    static void apply(int /*channel*/, void* stream, int bytes, void* self) {
        auto& f = *static_cast<FadeOut*>(self);
        auto* samples = static_cast<Sint16*>(stream);
        const int frames = bytes / int(sizeof(Sint16)) / f.channels;
        int left = f.left.load(std::memory_order_relaxed);
        int frame = 0;
        for (; frame < frames && left > 0; ++frame, --left) {
            const float gain = float(left) / float(f.length);
            for (int c = 0; c < f.channels; ++c) {
                Sint16& s = samples[frame * f.channels + c];
                s = Sint16(std::lround(float(s) * gain));
            }
        }
        std::memset(samples + frame * f.channels, 0, std::size_t(frames - frame) * f.channels * sizeof(Sint16));
        f.left.store(left, std::memory_order_relaxed);
    }
};

class SdlAudio final : public e2d::AudioPlayer {
public:
    explicit SdlAudio(std::string assetDir) : dir_(std::move(assetDir)) {
        int rate = kRate, channels = 2;
        Uint16 format = AUDIO_S16SYS;
        Mix_QuerySpec(&rate, &format, &channels);
        ramps_ = format == AUDIO_S16SYS && rate > 0 && channels > 0;
        fadeFrames_ = std::max(1, rate * kFadeOutMs / 1000);
        // Halted this long after the stop: the ramp is mixed with the next buffer, which
        // may be nearly a buffer away; the rest is a margin for a late one.
        fadeHaltMs_ = kFadeOutMs + 3 * kBufferFrames * 1000 / std::max(rate, 1);
        deviceChannels_ = std::max(channels, 1);
        channels_.resize(std::size_t(Mix_AllocateChannels(kInitialChannels)));
    }

    ~SdlAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [file, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The mixer has no pitch control; effects play at their own pitch.
    unsigned playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) override {
        const unsigned id = nextId_++;
        Mix_Chunk* chunk = loadChunk(file);
        if (!chunk) return id;
        // loops = n plays n + 1 times: 0 is once, -1 forever.
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0) {  // every channel busy: add more and try once again
            channels_.resize(std::size_t(Mix_AllocateChannels(int(channels_.size()) * 2)));
            ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (ch < 0) {
            e2d::logf("audio: cannot play \"%s\": %s", file.c_str(), Mix_GetError());
            return id;
        }
        channels_[std::size_t(ch)].id = id;
        channels_[std::size_t(ch)].gain = std::clamp(gain, 0.0f, 1.0f);
        Mix_Volume(ch, mixerVolume(effectsVolume_ * channels_[std::size_t(ch)].gain));
        const float p = std::clamp(pan, -1.0f, 1.0f);
        const auto left = Uint8(std::lround(255 * std::min(1.0f, 1.0f - p)));
        const auto right = Uint8(std::lround(255 * std::min(1.0f, 1.0f + p)));
        Mix_SetPanning(ch, left, right);  // 255/255 removes the panning effect of the channel's last sound
        return id;
    }

    void stopEffect(unsigned id) override {
        for (std::size_t ch = 0; ch < channels_.size(); ++ch)
            if (channels_[ch].id == id) fadeOut(ch);
    }
    void stopAllEffects() override {
        for (std::size_t ch = 0; ch < channels_.size(); ++ch) fadeOut(ch);
    }
    // Channels only: the music stream has its own pause.
    void pauseAllEffects() override { Mix_Pause(-1); }
    void resumeAllEffects() override { Mix_Resume(-1); }

    void setEffectsVolume(float v) override {
        effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
        for (std::size_t ch = 0; ch < channels_.size(); ++ch)
            Mix_Volume(int(ch), mixerVolume(effectsVolume_ * channels_[ch].gain));
    }
    float effectsVolume() const override { return effectsVolume_; }

    void playMusic(const std::string& file, bool loop) override {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        const std::string where = path(file);
        std::string why;
        music_ = loadMusic(where, why);
        if (!music_) {
            e2d::logf("audio: warning: cannot load music \"%s\" (%s): %s", file.c_str(), where.c_str(), why.c_str());
            return;
        }
        // Unlike channels, loops = n plays the music n times.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) < 0)
            e2d::logf("audio: cannot play music \"%s\": %s", file.c_str(), Mix_GetError());
    }
    void stopMusic() override { Mix_HaltMusic(); }
    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void setMusicVolume(float v) override {
        musicVolume_ = std::clamp(v, 0.0f, 1.0f);
        Mix_VolumeMusic(mixerVolume(musicVolume_));
    }
    float musicVolume() const override { return musicVolume_; }

private:
    struct Channel {
        unsigned id = 0;  // the effect playing on it (0 once stopped)
        float gain = 1;
        // Where the mixer finds the channel's ramp: it stays put when channels are added.
        std::unique_ptr<FadeOut> fade = std::make_unique<FadeOut>();
    };

    // A paused channel is heard no more, so it stops at once; the ramp of a playing one
    // goes out with the next buffer mixed. The effect goes with the channel when it halts
    // (the mixer removes a channel's effects then).
    void fadeOut(std::size_t ch) {
        Channel& c = channels_[ch];
        if (c.id == 0) return;
        c.id = 0;
        const int channel = int(ch);
        if (!Mix_Playing(channel)) return;
        if (Mix_Paused(channel) || !ramps_) {
            Mix_HaltChannel(channel);
            return;
        }
        c.fade->channels = deviceChannels_;
        c.fade->length = fadeFrames_;
        c.fade->left.store(fadeFrames_, std::memory_order_relaxed);
        if (!Mix_RegisterEffect(channel, FadeOut::apply, nullptr, c.fade.get())) {
            Mix_HaltChannel(channel);
            return;
        }
        Mix_ExpireChannel(channel, fadeHaltMs_);
    }

    std::string path(const std::string& file) const {
        if (file.empty() || file.front() == '/' || dir_.empty()) return file;
        return dir_ + "/" + file;
    }

    // Decoded once per file; a file that cannot be read is remembered as missing so that
    // its warning is written once, not on every play.
    Mix_Chunk* loadChunk(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        const std::string where = path(file);
        std::string why;
        Mix_Chunk* chunk = decodeEffect(where, why);
        if (!chunk)
            e2d::logf("audio: warning: cannot load effect \"%s\" (%s): %s", file.c_str(), where.c_str(), why.c_str());
        chunks_.emplace(file, chunk);
        return chunk;
    }

    // An effect is decoded whole, so its length is looked at first (through the stream,
    // which decodes nothing ahead): a long one would cost its whole length in memory.
    static Mix_Chunk* decodeEffect(const std::string& where, std::string& why) {
        e2d::FileError problem;
        const auto bytes = e2d::readAssetFile(where, e2d::kMaxEffectFileBytes, problem);
        if (!bytes) {
            why = "the file " + problem.what;
            return nullptr;
        }
        const auto stream = [&] { return SDL_RWFromConstMem(bytes->data(), int(bytes->size())); };
        if (Mix_Music* m = Mix_LoadMUS_RW(stream(), 1)) {
            const double seconds = Mix_MusicDuration(m);
            Mix_FreeMusic(m);
            if (seconds > kMaxEffectSeconds) {
                why = "it lasts " + std::to_string(int(seconds)) + " s, more than the " +
                      std::to_string(int(kMaxEffectSeconds)) + " s an effect may";
                return nullptr;
            }
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(stream(), 1);
        if (!chunk) why = Mix_GetError();
        return chunk;
    }

    // Music plays from the file as it goes, never decoded whole.
    static Mix_Music* loadMusic(const std::string& where, std::string& why) {
        e2d::FileError problem;
        std::FILE* file = e2d::openAssetStream(where, e2d::kMaxMusicFileBytes, problem);
        if (!file) {
            why = "the file " + problem.what;
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
        if (!rw) {
            std::fclose(file);
            why = SDL_GetError();
            return nullptr;
        }
        Mix_Music* music = Mix_LoadMUS_RW(rw, 1);
        if (!music) why = Mix_GetError();
        return music;
    }

    std::string dir_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::vector<Channel> channels_;
    Mix_Music* music_ = nullptr;
    unsigned nextId_ = 1;
    float effectsVolume_ = 1, musicVolume_ = 1;
    int fadeFrames_ = 1, fadeHaltMs_ = 0, deviceChannels_ = 2;
    bool ramps_ = false;  // the device takes 16-bit samples, which the ramp works on
};

// Without a sound card ALSA writes a screenful of its own errors before SDL gives up; we
// say it in one line of our own, so ALSA (when SDL would use it) gets a silent printer.
// SDL loads ALSA at run time, so it is looked up the same way and shared with SDL.
void silent(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);  // kept open: SDL uses it after us
    if (!alsa) return;
    if (auto set = reinterpret_cast<int (*)(Printer)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(silent);
}

}  // namespace

std::unique_ptr<e2d::AudioPlayer> openSdlAudio(const std::string& assetDir) {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        e2d::logf("audio: warning: no audio device (%s); playing silently", SDL_GetError());
        return e2d::nullAudio();
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) e2d::logf("audio: warning: no MP3 decoder (%s)", Mix_GetError());
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        e2d::logf("audio: warning: cannot open the audio device (%s); playing silently", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return e2d::nullAudio();
    }
    // The mixer marks a paused channel with the tick count of the pause, so a pause in
    // SDL's first millisecond would read as "not paused". Let that millisecond pass.
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
    return std::make_unique<SdlAudio>(assetDir);
}

}  // namespace hdk
