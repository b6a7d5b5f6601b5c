// The director: runs one scene at a time, drives the frame loop and owns the services.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "e2d/base.hpp"
#include "e2d/input.hpp"
#include "e2d/node.hpp"
#include "e2d/services.hpp"

namespace e2d {

class Renderer;
class TextureCache;

// What the application object answers. The platform host calls these.
class Application {
public:
    virtual ~Application() = default;
    struct SurfaceAttributes { int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, samples = 0; };
    virtual SurfaceAttributes surfaceAttributes() const { return {}; }
    virtual bool onLaunch() = 0;   // the app finished launching: the start sequence
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
};

enum class ResolutionPolicy { ExactFit };

// The drawing surface as the director sees it: a frame size in pixels and a design
// resolution in points mapped onto it.
class View {
public:
    explicit View(Size framePixels) : frame_(framePixels) {}
    Size frameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }
    void setDesignResolution(Size design, ResolutionPolicy policy);
    Size designResolution() const { return design_; }
    // View pixels (origin top left, y down) -> design points (origin bottom left, y up).
    Vec2 toDesign(Vec2 viewPixel) const;
    Vec2 toView(Vec2 designPoint) const;

private:
    Size frame_;
    Size design_{1136, 640};
};

// Everything the platform hands the director when it starts the engine.
struct Services {
    std::unique_ptr<AudioPlayer> audio;       // null -> nullAudio()
    std::unique_ptr<SettingsStore> settings;  // null -> memorySettings()
    std::unique_ptr<HostCalls> host;          // null -> noHost()
    std::unique_ptr<Platform> platform;       // null -> does nothing
    TraceSink* trace = nullptr;               // not owned; may be null
    std::string assetDir;                     // where pictures, fonts, particles and sounds are
    // Makes the default view when the game asks for one (start sequence step 1).
    std::function<std::unique_ptr<View>()> makeDefaultView;
};

class Director {
public:
    // The current director. Hosts create it with start(); tests use a fresh one per case.
    static Director& get();
    static bool exists();
    // Replaces any current director (releasing its scenes) with a new one.
    static Director& start(Services services);
    // Destroys the current director (end of process, or end of a test).
    static void shutdown();
    ~Director();

    // ---- view --------------------------------------------------------------------------
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> v) { view_ = std::move(v); }
    std::unique_ptr<View> makeDefaultView();
    Size winSize() const;  // the design resolution (1136 x 640)
    Vec2 convertToGL(Vec2 viewPixel) const;  // view pixel -> design point
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double animationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }

    // ---- scenes ------------------------------------------------------------------------
    // The first scene. Writes a `scene` trace event.
    void runWithScene(Ptr<Scene> s);
    // Replaces the running scene at the start of the next frame; with fade > 0 through a
    // fade via black of that many seconds (no input while it runs). The old scene and
    // everything on it is released when the replacement is complete. A replacement asked
    // for while another is pending or a fade runs is queued and carried out after it, in
    // order: never lost, never doubled. Writes a `scene` trace event at the request.
    void replaceScene(Ptr<Scene> s, float fade = 0);
    Scene* runningScene() const { return running_.get(); }
    bool isInTransition() const;

    // ---- run state ---------------------------------------------------------------------
    void pause();   // timers, actions and updates stop; `engine` pause event
    void resume();  // `engine` resume event
    bool isPaused() const { return paused_; }
    void end();     // `engine` end event; the host stops its loop
    bool hasEnded() const { return ended_; }

    // One frame: pending scene change, scheduler (timers, actions, updates) with dt unless
    // paused, transition progress, then drawing when a renderer is attached.
    void mainLoop(double dt);
    double time() const { return time_; }  // simulated seconds since start (not paused time)
    std::uint64_t frames() const { return frames_; }

    // ---- services ----------------------------------------------------------------------
    EventDispatcher& events() { return events_; }
    class Scheduler& scheduler() { return *scheduler_; }
    AudioPlayer& audio() { return *services_.audio; }
    SettingsStore& settings() { return *services_.settings; }
    HostCalls& host() { return *services_.host; }
    TraceSink* trace() const { return services_.trace; }
    const std::string& assetDir() const { return services_.assetDir; }
    std::string assetPath(const std::string& file) const;
    TextureCache& textures() { return *textures_; }
    void messageBox(const std::string& title, const std::string& text);
    // Opens http(s) addresses through the platform; anything else is refused and logged.
    bool openUrl(const std::string& url);

    // Drawing: the platform attaches a renderer once it has a GL context (none headless
    // without EGL: then nothing is drawn and everything else runs the same).
    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* renderer() const { return renderer_; }

private:
    explicit Director(Services s);
    struct Pending { Ptr<Scene> scene; float fade; };

    Services services_;
    std::unique_ptr<View> view_;
    std::unique_ptr<class Scheduler> scheduler_;
    std::unique_ptr<TextureCache> textures_;
    EventDispatcher events_;
    Renderer* renderer_ = nullptr;
    Ptr<Scene> running_;
    double interval_ = 1.0 / 60;
    double time_ = 0;
    std::uint64_t frames_ = 0;
    bool paused_ = false, ended_ = false, stats_ = false;
};

// Shorthand used all over the game.
inline Director& director() { return Director::get(); }

// Writes a trace event through the current director's sink, if any (no-op otherwise).
void traceEvent(std::string_view ev, const nlohmann::json& fields);

}  // namespace e2d
