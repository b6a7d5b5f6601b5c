// Services the engine offers the game, each an interface with a real backend and a
// recording decorator (see platform/), chosen by the host that starts the engine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2d {

class TraceSink;  // e2d/debug.hpp

// ---- persistent settings -----------------------------------------------------------------
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // A missing key (or one of another type) reads false, 0 or 0.0.
    virtual bool getBool(const std::string& key) const = 0;
    virtual int getInt(const std::string& key) const = 0;
    virtual float getFloat(const std::string& key) const = 0;
    virtual void setBool(const std::string& key, bool v) = 0;
    virtual void setInt(const std::string& key, int v) = 0;
    virtual void setFloat(const std::string& key, float v) = 0;
    // Writes every value through to disk atomically.
    virtual void flush() = 0;
};

// The file-backed store (format in doc/settings.md). A corrupt file is reported once, kept
// aside as "<file>.corrupt", and read as empty. One that cannot be read (no permission, not
// a regular file, too large) is reported, left where it is and never written: the values
// stay in memory. Values set and not flushed are flushed when the store is destroyed.
std::unique_ptr<SettingsStore> openSettingsFile(const std::string& path);
// The values in a settings file as the next openSettingsFile would read them, changing no
// file: nothing is moved aside or removed, and nothing is ever written.
std::unique_ptr<SettingsStore> readSettingsFile(const std::string& path);
// Settings kept in memory only (tests, and hosts with nowhere to write).
std::unique_ptr<SettingsStore> memorySettings();
// Decorator: writes `setting` and `flush` trace events, then forwards.
std::unique_ptr<SettingsStore> recordingSettings(std::unique_ptr<SettingsStore> inner, TraceSink& trace);

// ---- audio -------------------------------------------------------------------------------
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Plays an effect; returns its id (never 0). A missing file logs a warning, plays
    // nothing, and still returns a fresh id.
    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                float gain = 1.0f) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;  // 0..1
    virtual float effectsVolume() const = 0;

    virtual void playMusic(const std::string& file, bool loop = true) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float v) = 0;  // 0..1
    virtual float musicVolume() const = 0;
};

// Plays nothing; keeps volumes and ids.
std::unique_ptr<AudioPlayer> nullAudio();
// Decorator: writes `effect`, `effect-stop`, `effects-*`, `music`, `music-pause`,
// `music-resume`, `music-stop` and `volume` events, then forwards.
std::unique_ptr<AudioPlayer> recordingAudio(std::unique_ptr<AudioPlayer> inner, TraceSink& trace);

// ---- host calls --------------------------------------------------------------------------
// Calls a static method of the host by class path, method name and type descriptor with
// text arguments. Returns the text result ("" for a void method), or nullopt when the
// class or method is not there (the caller then skips what it wanted).
class HostCalls {
public:
    virtual ~HostCalls() = default;
    virtual std::optional<std::string> callStatic(const std::string& classPath, const std::string& method,
                                                  const std::string& descriptor,
                                                  const std::vector<std::string>& args) = 0;
};

// A host with no methods at all: every call is "not found".
std::unique_ptr<HostCalls> noHost();

// ---- platform facilities -----------------------------------------------------------------
class Platform {
public:
    virtual ~Platform() = default;
    virtual void messageBox(const std::string& title, const std::string& text) = 0;
    // Only called with http:// or https:// addresses (the director checks).
    virtual void openUrl(const std::string& url) = 0;
};

}  // namespace e2d
