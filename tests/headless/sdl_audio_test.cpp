// The SDL2_mixer player on SDL's dummy driver, checked through the mixer's own state:
// real MP3 decoding, a channel per effect id, and music kept apart from the effects.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    }

    static int playingChannels() { return Mix_Playing(-1); }

    static fs::path* dir_;
    std::unique_ptr<e2d::AudioPlayer> audio_;
};
fs::path* SdlAudio::dir_ = nullptr;

TEST_F(SdlAudio, EachEffectHasItsOwnIdAndChannel) {
    const unsigned a = audio_->playEffect("tone.mp3", true);
    const unsigned b = audio_->playEffect("tone.mp3", true, 1.0f, -1.0f, 0.5f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(playingChannels(), 2);

    audio_->stopEffect(a);
    EXPECT_EQ(playingChannels(), 1) << "stopping one id leaves the other playing";
    audio_->stopEffect(a);
    EXPECT_EQ(playingChannels(), 1) << "stopping it again does nothing";

    audio_->stopAllEffects();
    EXPECT_EQ(playingChannels(), 0);
}

TEST_F(SdlAudio, MoreEffectsThanChannelsStillPlay) {
    for (int i = 0; i < 40; ++i) audio_->playEffect("tone.mp3", true);
    EXPECT_EQ(playingChannels(), 40);
}

TEST_F(SdlAudio, VolumesCombineThePlayersVolumeWithEachEffectsGain) {
    audio_->playEffect("tone.mp3", true, 1.0f, 0.0f, 0.5f);
    audio_->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio_->effectsVolume(), 0.5f);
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
    EXPECT_NE(audio->playEffect("tone.mp3"), 0u);
    EXPECT_NE(err.find("playing silently"), std::string::npos) << err;
}

}  // namespace
