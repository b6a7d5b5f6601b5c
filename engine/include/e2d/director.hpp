// The director: runs one scene at a time, drives the frame loop and owns the services.
//
// Threads: the engine is called from one thread, the one that started the director: the
// host's frame loop, input, timers, actions and every call-back run there, and nothing
// in the engine is locked. log() and debugLog() are not thread-safe either. The one
// thread of its own is a GL renderer's render thread (gl_renderer.hpp), which draws
// frames the director has recorded and says its messages on the director's thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    struct SurfaceAttributes {
        int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, samples = 0;
    };
    virtual SurfaceAttributes surfaceAttributes() const { return {}; }
    virtual bool onLaunch() = 0;  // the app finished launching: the start sequence
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
};

// The drawing surface as the director sees it: a frame size in pixels and a design
// resolution in points stretched onto all of it, each axis on its own (exact fit); one
// point per pixel until the game sets a design resolution.
class View {
public:
    explicit View(Size framePixels) : frame_(framePixels), design_(framePixels) {}
    void setFrameSize(Size s) { frame_ = s; }
    void setDesignResolution(Size design) { design_ = design; }
    Size designResolution() const { return design_; }
    // View pixels (origin top left, y down) -> design points (origin bottom left, y up).
    Vec2 toDesign(Vec2 viewPixel) const;
    Vec2 toView(Vec2 designPoint) const;

private:
    Size frame_;
    Size design_;
};

// Everything the platform hands the director when it starts the engine.
struct Services {
    std::unique_ptr<AudioPlayer> audio;       // null -> nullAudio()
    std::unique_ptr<SettingsStore> settings;  // null -> memorySettings()
    std::unique_ptr<HostCalls> host;          // null -> noHost()
    std::unique_ptr<Platform> platform;       // null -> does nothing
    TraceSink* trace = nullptr;               // not owned; may be null
    std::string assetDir;                     // where pictures, fonts, particles and sounds are
    // Makes the default view when the game asks for one (start sequence step 1); the
    // game then sets its design resolution on it.
    std::function<std::unique_ptr<View>()> makeDefaultView;
    // For a host whose asset folder fills while the game runs (a page downloading the
    // assets in parts): whether what the screen of that class name needs, or a screen that
    // may follow it with no loading screen between, is still to come. Null -> the folder is
    // whole from the start.
    std::function<bool(std::string_view screen)> assetsPending;
};

class Director {
public:
    // The current director. Hosts create it with start(); tests use a fresh one per case.
    // Throws std::logic_error when there is none.
    static Director& get();
    static bool exists();
    // Replaces any current director (releasing its scenes) with a new one.
    static Director& start(Services services);
    // Destroys the current director (end of process, or end of a test).
    static void shutdown();
    // How many directors this process has started: what a process-wide cache learnt under
    // an earlier one (a font that failed, a warning given) is forgotten when it changes.
    static unsigned long startCount();
    ~Director();

    // ---- view --------------------------------------------------------------------------
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> v) { view_ = std::move(v); }
    // Null when the host gave no way to make one.
    std::unique_ptr<View> makeDefaultView();
    Size designSize() const;                  // the view's design resolution; zero before there is a view
    Vec2 viewToDesign(Vec2 viewPixel) const;  // view pixel -> design point
    // The frame interval the game asks for. A host on simulated time always steps 1/60 s;
    // a host on real time paces its frames by this.
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double animationInterval() const { return interval_; }

    // ---- scenes ------------------------------------------------------------------------
    // The first scene. Writes a `scene` trace event.
    void runWithScene(Ptr<Scene> s);
    // Replaces the running scene at the start of the next frame; with fade > 0 through a
    // fade via black of that many seconds (no input while it runs). The old scene and
    // everything on it is released when the replacement is complete. A replacement asked
    // for while another is pending or a fade runs is queued and carried out after it, in
    // order: never lost, never doubled. Writes a `scene` trace event at the request.
    //
    // A fade of d seconds: at the start of the next frame the new scene enters (its actions
    // and schedules start) and becomes runningScene(); for d/2 the old scene is drawn
    // darkening to black, then for d/2 the new one from black. Both scenes tick during
    // the fade. At its end the old scene gets onExit and is released. Queued requests are
    // taken one per frame, each at the start of a frame once the previous one is complete.
    void replaceScene(Ptr<Scene> s, float fade = 0);
    Scene* runningScene() const { return running_.get(); }
    // True from a fade replacement's request until its end (input is ignored meanwhile).
    bool isInTransition() const;

    // ---- run state ---------------------------------------------------------------------
    // While paused, timers, actions, updates and a running fade stand still; frames are
    // still drawn and time() still advances. Events are written on a change only.
    void pause();   // `engine` pause event
    void resume();  // `engine` resume event
    bool isPaused() const { return paused_; }
    void end();  // `engine` end event; the host stops its loop; later frames do nothing
    bool hasEnded() const { return ended_; }

    // One frame: pending scene change, scheduler (timers, actions, updates) with dt unless
    // paused, transition progress, then drawing when a renderer is attached.
    void runFrame(double dt);
    // Simulated seconds since start: the sum of every frame's dt, paused frames included.
    double time() const { return time_; }
    std::uint64_t frames() const { return frames_; }

    // ---- services ----------------------------------------------------------------------
    EventDispatcher& events() { return events_; }
    class Scheduler& scheduler() {
        return *scheduler_;
    }
    AudioPlayer& audio() { return *services_.audio; }
    SettingsStore& settings() { return *services_.settings; }
    HostCalls& host() { return *services_.host; }
    TraceSink* trace() const { return services_.trace; }
    const std::string& assetDir() const { return services_.assetDir; }
    std::string assetPath(const std::string& file) const;
    // Whether the assets the screen of class `screen` needs are still on their way (see
    // Services::assetsPending); a screen about to open waits, playing the one before.
    bool assetsPending(std::string_view screen) const {
        return services_.assetsPending && services_.assetsPending(screen);
    }
    TextureCache& textures() { return *textures_; }
    // Writes a `message` trace event and shows it through the platform.
    void messageBox(const std::string& title, const std::string& text);
    // Opens http(s) addresses through the platform (a `url` trace event); anything else
    // is refused and logged.
    bool openUrl(const std::string& url);

    // Drawing: the platform attaches a renderer once it has a GL context (none headless
    // without EGL: then nothing is drawn and everything else runs the same).
    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* renderer() const { return renderer_; }
    // Whether runFrame draws the frame (default on). Off, the renderer stays attached for
    // render textures, which draw at once; a headless run only draws the frames it shows.
    void setFrameDrawing(bool on) { frameDrawing_ = on; }
    // Screen pixels per design point, as the host shows the scene (1 by default). Text is
    // rasterised at this scale so that it stays sharp on a dense screen; layout, positions
    // and everything traced stay in points.
    void setContentScale(float pixelsPerPoint);
    float contentScale() const { return contentScale_; }
    // Draws the running scene (or the fade) as it stands, without running a frame: for
    // callers that keep frame drawing off and want one picture.
    void drawFrame();

private:
    friend class Node;
    friend class EventDispatcher;
    friend class TreeWalk;
    explicit Director(Services s);
    struct Pending {
        Ptr<Scene> scene;
        float fade;
    };
    void startNextScene();
    void finishTransition();
    void endWalk();

    Services services_;
    std::unique_ptr<View> view_;
    std::unique_ptr<class Scheduler> scheduler_;
    std::unique_ptr<TextureCache> textures_;
    EventDispatcher events_;
    Renderer* renderer_ = nullptr;
    bool frameDrawing_ = true;
    float contentScale_ = 1;
    Ptr<Scene> running_;
    Ptr<Scene> outgoing_;  // the old scene during a fade
    double fadeDuration_ = 0, fadeElapsed_ = 0;
    bool fading_ = false;
    std::deque<Pending> pending_;
    // Tree walks in progress (scheduler tick, dispatch, enter/exit, visit) and the child
    // detachments deferred until the outermost one ends.
    int walkDepth_ = 0;
    std::vector<std::pair<Ptr<Node>, Ptr<Node>>> detachQueue_;
    double interval_ = 1.0 / 60;
    double time_ = 0;
    std::uint64_t frames_ = 0;
    bool paused_ = false, ended_ = false;
};

// Marks a walk of the scene graph: removals inside it detach at its end. Nests; does
// nothing when there is no director.
class TreeWalk {
public:
    TreeWalk();
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

private:
    Director* d_;
};

// Shorthand used all over the game.
inline Director& director() { return Director::get(); }

}  // namespace e2d
