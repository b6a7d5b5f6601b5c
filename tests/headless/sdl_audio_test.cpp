// The SDL2_mixer player on SDL's dummy driver, checked through the mixer's own state and
// the stream it mixes: real MP3 decoding, a channel per effect id, music kept apart from
// the effects, and a stopped loop that ramps out rather than stopping mid-wave. The mixer
// runs on the driver's own thread: what it has done is awaited, never slept for.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <e2d/asset_file.hpp>
#include <e2d/base.hpp>

#include "sdl_audio.hpp"

namespace fs = std::filesystem;

namespace {

class SdlAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One folder per process: CTest runs the cases side by side.
        dir_ = new fs::path(fs::path(::testing::TempDir()) / ("hdk-sdl-audio-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        // A short tone, encoded by the same MP3 encoder the asset pipeline uses.
        const std::string cmd = "sox -q -n -r 44100 -c 2 " + (*dir_ / "tone.mp3").string() + " synth 0.5 sine 440";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio_ = hdk::openSdlAudio(dir_->string());
        ASSERT_TRUE(Mix_QuerySpec(nullptr, nullptr, nullptr)) << "the dummy device should open";
        heard_ = this;
        Mix_ChannelFinished([](int) { heard_->hear([](Heard& h) { ++h.finished; }); });
        Mix_SetPostMix(
            [](void*, Uint8* stream, int bytes) {
                const auto* s = reinterpret_cast<const Sint16*>(stream);
                heard_->hear([&](Heard& h) {
                    for (int i = 0; i + 1 < bytes / 2; i += 2) h.left.push_back(s[i]);
                });
            },
            nullptr);
    }
    void TearDown() override {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_ChannelFinished(nullptr);
        audio_.reset();
        heard_ = nullptr;
    }

    // Channel -1 asks for the number of channels in use; paused ones count, music does not.
    static int playingChannels() { return Mix_Playing(-1); }

    // What the mixer's thread has done: channels finished, and the left channel of what it
    // mixed. Its callbacks only write here (calling the mixer from them would deadlock).
    struct Heard {
        int finished = 0;
        std::vector<Sint16> left;
    };
    void hear(const std::function<void(Heard&)>& change) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            change(what_);
        }
        changed_.notify_all();
    }
    // Waits until `done` holds of what was heard (a hang guard of ten seconds, not a timing).
    Heard awaitHeard(const std::function<bool(const Heard&)>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(what_); }))
            << "the mixer never got there";
        return what_;
    }
    int finished() {
        return awaitHeard([](const Heard&) { return true; }).finished;
    }

    static fs::path* dir_;
    static SdlAudio* heard_;
    std::unique_ptr<e2d::AudioPlayer> audio_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Heard what_;
};
fs::path* SdlAudio::dir_ = nullptr;
SdlAudio* SdlAudio::heard_ = nullptr;

TEST_F(SdlAudio, EachEffectHasItsOwnIdAndChannel) {
    const unsigned a = audio_->playEffect("tone.mp3", true);
    const unsigned b = audio_->playEffect("tone.mp3", true, 1.0f, -1.0f, 0.5f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(playingChannels(), 2);

    // A stopped effect ramps out before its channel halts.
    audio_->stopEffect(a);
    awaitHeard([](const Heard& h) { return h.finished >= 1; });
    EXPECT_EQ(playingChannels(), 1) << "stopping one id leaves the other playing";
    audio_->stopEffect(a);
    EXPECT_EQ(playingChannels(), 1) << "stopping it again does nothing";

    audio_->stopAllEffects();
    awaitHeard([](const Heard& h) { return h.finished >= 2; });
    EXPECT_EQ(playingChannels(), 0);
    EXPECT_EQ(finished(), 2);
}

// Stopped while the tone is loud, the loop goes quiet over its last few milliseconds: no
// sample jumps further than the tone itself moves between two samples, and the last
// millisecond before silence is already faint. Cut mid-wave, the last sample would jump
// to 0 from wherever the wave was (a click), and the millisecond before is still loud.
TEST_F(SdlAudio, ALoopStoppedRampsOutInsteadOfStoppingMidWave) {
    const unsigned id = audio_->playEffect("tone.mp3", true);
    // A tenth of a second in: well past the MP3's start, the tone at full strength.
    const std::size_t stopAt = awaitHeard([](const Heard& h) { return h.left.size() >= 4410; }).left.size();
    audio_->stopEffect(id);
    awaitHeard([](const Heard& h) { return h.finished >= 1; });
    const std::vector<Sint16> left = awaitHeard([&](const Heard& h) { return h.left.size() >= stopAt + 8192; }).left;

    auto loud = [&](std::size_t from, std::size_t to) {
        int most = 0;
        for (std::size_t i = from; i < to; ++i) most = std::max(most, std::abs(int(left[i])));
        return most;
    };
    auto steepest = [&](std::size_t from, std::size_t to) {
        int most = 0;
        for (std::size_t i = from + 1; i < to; ++i) most = std::max(most, std::abs(int(left[i]) - int(left[i - 1])));
        return most;
    };
    // One past the last sound: the first sample of the silence.
    const auto quiet =
        std::size_t(std::find_if(left.rbegin(), left.rend(), [](Sint16 s) { return s != 0; }).base() - left.begin());
    const int tone = loud(stopAt - 2048, stopAt), toneStep = steepest(stopAt - 2048, stopAt);
    ASSERT_GT(tone, 8000) << "the tone is loud where it is stopped";
    EXPECT_LT(quiet, stopAt + 3 * 1024 + 221) << "silent within the buffers after the stop";
    EXPECT_LE(steepest(stopAt - 2048, quiet + 1), toneStep + toneStep / 4) << "a jump steeper than the tone's own";
    EXPECT_LT(loud(quiet - 44, quiet), tone / 4) << "loud until the last millisecond";
    EXPECT_GE(left.size() - quiet, 4096u) << "and silent after";
}

TEST_F(SdlAudio, MoreEffectsThanChannelsStillPlay) {
    // SDL_mixer starts with 8 channels, so 40 looping effects at once need the player to allocate
    // more.
    for (int i = 0; i < 40; ++i) audio_->playEffect("tone.mp3", true);
    EXPECT_EQ(playingChannels(), 40);
}

TEST_F(SdlAudio, VolumesCombineThePlayersVolumeWithEachEffectsGain) {
    audio_->playEffect("tone.mp3", true, 1.0f, 0.0f, 0.5f);
    audio_->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio_->effectsVolume(), 0.5f);
    // The effect was already playing when the volume changed, so the change must reach running
    // channels: 0.5 × 0.5 = 0.25, and a quarter of 128 is 32. Passing -1 reads a volume without
    // setting it.
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 4);
    audio_->setMusicVolume(2.0f);
    EXPECT_FLOAT_EQ(audio_->musicVolume(), 1.0f) << "volumes are clamped to 0..1";
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
}

TEST_F(SdlAudio, PausingEffectsLeavesTheMusicAlone) {
    audio_->playMusic("tone.mp3", true);
    audio_->playEffect("tone.mp3", true);
    ASSERT_TRUE(Mix_PlayingMusic());

    audio_->pauseAllEffects();
    // For channel -1 this is the number of paused channels, here the single effect.
    EXPECT_EQ(Mix_Paused(-1), 1);
    EXPECT_FALSE(Mix_PausedMusic());

    audio_->pauseMusic();
    EXPECT_TRUE(Mix_PausedMusic());
    audio_->resumeAllEffects();
    audio_->resumeMusic();
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_FALSE(Mix_PausedMusic());

    audio_->stopMusic();
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SdlAudio, MissingFilesPlayNothingAndStillGetIds) {
    ::testing::internal::CaptureStderr();
    const unsigned a = audio_->playEffect("no such sound.mp3");
    const unsigned b = audio_->playEffect("no such sound.mp3");
    audio_->playMusic("no such music.mp3");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(playingChannels(), 0);
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_NE(err.find("cannot load effect \"no such sound.mp3\""), std::string::npos) << err;
    // The first and last places of the text are the same only if it occurs once, although the file
    // was asked for twice.
    EXPECT_EQ(err.find("cannot load effect"), err.rfind("cannot load effect")) << "one warning per file: " << err;
    EXPECT_NE(err.find("cannot load music \"no such music.mp3\""), std::string::npos) << err;
}

// Sounds that are no sound file, or too much of one: nothing plays and the cause is said.
// An effect is decoded whole, so one that lasts far longer than an effect is refused
// however small its file; music is played as it is read.
TEST_F(SdlAudio, SoundFilesThatAreNotOnesAreRefusedWithTheirCause) {
    ASSERT_EQ(::mkfifo((*dir_ / "fifo.mp3").c_str(), 0644), 0);
    fs::create_directory(*dir_ / "folder.mp3");
    std::ofstream(*dir_ / "huge.mp3") << "x";
    fs::resize_file(*dir_ / "huge.mp3", e2d::kMaxEffectFileBytes + 1);
    const std::string cmd = "sox -q -n -r 8000 -c 1 -C 8 " + (*dir_ / "long.mp3").string() + " synth 40 sine 440";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_LT(fs::file_size(*dir_ / "long.mp3"), e2d::kMaxEffectFileBytes);
    const struct {
        const char* file;
        bool music;
        const char* cause;
    } cases[] = {
        {"fifo.mp3", false, "the file is a FIFO"},
        {"fifo.mp3", true, "the file is a FIFO"},
        {"folder.mp3", false, "the file is a folder"},
        {"huge.mp3", false, "the file is larger than 1048576 bytes"},
        {"long.mp3", false, "it lasts 40 s, more than the 30 s an effect may"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ::testing::internal::CaptureStderr();
        if (c.music) audio_->playMusic(c.file, true);
        else audio_->playEffect(c.file);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(playingChannels(), 0);
        EXPECT_FALSE(Mix_PlayingMusic());
        EXPECT_NE(err.find(std::string(c.music ? "cannot load music \"" : "cannot load effect \"") + c.file),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
    }
}

TEST(SdlAudioDevice, NoDeviceFallsBackToSilence) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    auto audio = hdk::openSdlAudio(".");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(audio, nullptr);
    // Callers still get a usable id from the silent player, just as they do for a missing file.
    EXPECT_NE(audio->playEffect("tone.mp3"), 0u);
    EXPECT_NE(err.find("playing silently"), std::string::npos) << err;
}

}  // namespace
