// The library's side of a Java host: JNI_OnLoad registers the native callbacks on the
// host's classes, and GameLib's natives let a Java host run the game without a display
// (the director on the calling thread, settings in a data folder, no sound, no drawing).
#include <jni.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <e2d/e2d.hpp>

#include "hotdog_game.hpp"
#include "jni_host.hpp"
#include "jni_input.hpp"
#include "jni_util.hpp"

namespace {

using namespace hdk::jni;

constexpr const char* kGameLibClass = "com/hotdogkitchen/game/GameLib";
constexpr double kFrame = 1.0 / 60;

const hdk::GameEntry& game() {
    static const hdk::GameEntry entry = hdk::hotdogGame();
    return entry;
}

// The one game of the process; start() replaces (and frees) the previous one.
std::unique_ptr<hdk::Game> g_game;

// The thread that started the game, none while no game runs; the engine takes no locks, so
// it is the only one allowed in. Atomic, as a start from elsewhere must see it to be refused.
std::atomic<std::thread::id> g_engineThread;

bool onEngineThread(const char* native) {
    const std::thread::id owner = g_engineThread.load();
    if (owner == std::thread::id() || owner == std::this_thread::get_id()) return true;
    e2d::logf("jni: %s called on another thread than the one that started the game; ignored", native);
    return false;
}

// A host method the game calls may call GameLib.stop or start, in the middle of a frame or
// a key dispatch; freeing the game there would pull it from under the running code. So the
// natives that run the game's code count themselves, and a stop or start asked for inside
// them waits until the outermost has returned.
struct Restart {
    std::string dataDir, assetDir;
};
int g_inGame = 0;
std::optional<std::optional<Restart>> g_pending;  // a stop (empty) or a start, waiting

void freeGame() { g_game.reset(); }

void stopNow() {
    freeGame();
    g_engineThread = std::thread::id();
}

bool startNow(const std::string& data, const std::string& assets);

class InGame {
public:
    InGame() { ++g_inGame; }
    InGame(const InGame&) = delete;
    InGame& operator=(const InGame&) = delete;
    ~InGame() {
        if (--g_inGame > 0 || !g_pending) return;
        const std::optional<Restart> next = std::move(*g_pending);
        g_pending.reset();
        if (next) startNow(next->dataDir, next->assetDir);
        else stopNow();
    }
};

bool haveEngine(const char* native) {
    if (!onEngineThread(native)) return false;
    if (g_game && e2d::Director::exists()) return true;
    e2d::logf("jni: %s while no game runs (GameLib.start first); ignored", native);
    return false;
}

// ---- callbacks of the host activity class and the host alert class ------------------------

void JNICALL nativeVideoDone(JNIEnv*, jclass) {
    if (!onEngineThread("VideoDone")) return;
    const InGame call;
    game().videoDone();
}
void JNICALL nativeVideoFail(JNIEnv*, jclass) {
    if (!onEngineThread("VideoFail")) return;
    const InGame call;
    game().videoFail();
}
void JNICALL nativeResume(JNIEnv*, jclass) {
    if (!onEngineThread("Resume")) return;
    const InGame call;
    game().resume();
}
void JNICALL nativePause(JNIEnv*, jclass) {
    if (!onEngineThread("Pause")) return;
    const InGame call;
    game().pause();
}
void JNICALL nativeScaleMyView(JNIEnv*, jclass, jboolean flag) {
    if (!onEngineThread("ScaleMyView")) return;
    const InGame call;
    game().scaleMyView(flag == JNI_TRUE);
}

void JNICALL nativeAlertDidDismiss(JNIEnv* env, jclass, jstring id, jint index) {
    if (!onEngineThread("alertDidDismiss")) return;
    if (!id) {
        e2d::log("jni: alertDidDismiss without an identifier; ignored");
        return;
    }
    const InGame call;
    game().alertDidDismiss(toUtf8(env, id), int(index));
}

// ---- GameLib: a Java host driving the game -----------------------------------------------

bool startNow(const std::string& data, const std::string& assets) {
    freeGame();
    hdk::HostSetup s;
    s.dataDir = data;
    s.assetDir = assets;
    auto host = std::make_unique<JniHostCalls>();
    s.platform = jniPlatform(*host, game().appSetting("activity-class"));
    s.host = std::move(host);
    g_game = std::make_unique<hdk::Game>(game());
    g_game->start(std::move(s));
    const InGame call;  // the start sequence may call the host too
    return g_game->launch();
}

jboolean JNICALL nativeStart(JNIEnv* env, jclass, jstring dataDir, jstring assetDir) {
    // Claimed before anything else, so that a start racing on another thread is refused.
    std::thread::id owner;
    if (!g_engineThread.compare_exchange_strong(owner, std::this_thread::get_id()) &&
        owner != std::this_thread::get_id()) {
        e2d::log("jni: GameLib.start called on another thread while the game runs on its own; refused");
        return JNI_FALSE;
    }
    const std::string data = toUtf8(env, dataDir), assets = toUtf8(env, assetDir);
    if (!startFoldersAccepted(dataDir ? std::optional(data) : std::nullopt,
                              assetDir ? std::optional(assets) : std::nullopt)) {
        if (!g_game) g_engineThread = std::thread::id();  // the claim of a start that did not happen
        return JNI_FALSE;
    }
    if (g_inGame > 0) {
        e2d::log("jni: GameLib.start from inside a call to the host; the game restarts once that call has returned");
        g_pending = Restart{data, assets};
        return JNI_TRUE;
    }
    return startNow(data, assets) ? JNI_TRUE : JNI_FALSE;
}

void JNICALL nativeStop(JNIEnv*, jclass) {
    if (!onEngineThread("GameLib.stop")) return;
    if (g_inGame > 0) {
        e2d::log("jni: GameLib.stop from inside a call to the host; the game stops once that call has returned");
        g_pending = std::optional<Restart>();
        return;
    }
    stopNow();
}

void JNICALL nativeAdvanceFrames(JNIEnv*, jclass, jint n) {
    if (!haveEngine("GameLib.advanceFrames")) return;
    const InGame call;
    for (jint i = 0; i < n && !e2d::director().hasEnded() && !g_pending; ++i) e2d::director().runFrame(kFrame);
}

void JNICALL nativeTouch(JNIEnv*, jclass, jint phase, jint pointerId, jfloat x, jfloat y) {
    if (!haveEngine("GameLib.touch") || !touchAccepted(phase, pointerId, x, y)) return;
    const InGame call;
    e2d::Director& d = e2d::director();
    if (!d.view()) {
        e2d::log("jni: GameLib.touch: no view to place the touch in; ignored");
        return;
    }
    const e2d::Vec2 p = d.view()->toView({x, y});  // the engine maps it back, as for a real touch
    e2d::EventDispatcher& ev = d.events();
    switch (phase) {
        case 0: ev.touchBegan(pointerId, p); break;
        case 1: ev.touchMoved(pointerId, p); break;
        case 2: ev.touchEnded(pointerId, p); break;
        default: ev.touchCancelled(pointerId, p); break;
    }
}

void JNICALL nativeBackKey(JNIEnv*, jclass) {
    if (!haveEngine("GameLib.backKey")) return;
    const InGame call;
    e2d::director().events().keyPressed(e2d::KeyCode::Back);
    e2d::director().events().keyReleased(e2d::KeyCode::Back);
}

void JNICALL nativeBackground(JNIEnv*, jclass) {
    if (!haveEngine("GameLib.background")) return;
    const InGame call;
    g_game->app()->onBackground();
}

void JNICALL nativeForeground(JNIEnv*, jclass) {
    if (!haveEngine("GameLib.foreground")) return;
    const InGame call;
    g_game->app()->onForeground();
}

jstring JNICALL nativeSceneName(JNIEnv* env, jclass) {
    const char* name = "";
    if (onEngineThread("GameLib.sceneName") && e2d::Director::exists())
        if (e2d::Scene* scene = e2d::director().runningScene()) name = scene->className();
    return env->NewStringUTF(name);
}

jboolean JNICALL nativeHasEnded(JNIEnv*, jclass) {
    return haveEngine("GameLib.hasEnded") && e2d::director().hasEnded() ? JNI_TRUE : JNI_FALSE;
}

jdouble JNICALL nativeTime(JNIEnv*, jclass) { return haveEngine("GameLib.time") ? e2d::director().time() : 0.0; }

void JNICALL nativeSetLevel(JNIEnv*, jclass, jint level) {
    if (onEngineThread("GameLib.setLevel") && levelAccepted(level, game().levels)) game().chooseLevel(int(level));
}

jint JNICALL nativeSettingsFileInt(JNIEnv* env, jclass, jstring path, jstring key) {
    // Read as the next start would, changing nothing: the game may be flushing beside it.
    return e2d::readSettingsFile(toUtf8(env, path))->getInt(toUtf8(env, key));
}

// ---- registration ------------------------------------------------------------------------

template <class F>
JNINativeMethod native(const char* name, const char* signature, F fn) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

// One method at a time, so that a host class declaring only some of them still gets those.
template <std::size_t N>
void registerOn(JNIEnv* env, const std::string& classPath, const JNINativeMethod (&methods)[N]) {
    Local<jclass> cls(env, env->FindClass(classPath.c_str()));
    if (!cls) {
        clearQuietly(env);
        e2d::logf("jni: class %s not found; its native methods are not registered", classPath.c_str());
        return;
    }
    for (const JNINativeMethod& m : methods) {
        if (env->RegisterNatives(cls.get(), &m, 1) == JNI_OK) continue;
        clearQuietly(env);
        e2d::logf("jni: %s declares no native %s%s; not registered", classPath.c_str(), m.name, m.signature);
    }
}

// System properties "hotdog.<setting>" override the app settings before anything uses them.
void readOverrides(JNIEnv* env) {
    Local<jclass> system(env, env->FindClass("java/lang/System"));
    jmethodID getProperty =
        system ? env->GetStaticMethodID(system.get(), "getProperty", "(Ljava/lang/String;)Ljava/lang/String;")
               : nullptr;
    if (!getProperty) {
        clearAndLog(env, "jni: reading system properties");
        return;
    }
    for (const std::string& name : game().appSettingNames) {
        const std::string property = "hotdog." + name;
        Local<jstring> key(env, env->NewStringUTF(property.c_str()));
        if (!key) {
            clearAndLog(env, "jni: reading system properties");
            return;
        }
        Local<jstring> value(env,
                             static_cast<jstring>(env->CallStaticObjectMethod(system.get(), getProperty, key.get())));
        if (clearAndLog(env, "jni: reading " + property)) continue;
        if (value) game().setAppSetting(name, toUtf8(env, value.get()));
    }
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    void* envp = nullptr;
    if (vm->GetEnv(&envp, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    JNIEnv* env = static_cast<JNIEnv*>(envp);
    setVm(vm);
    readOverrides(env);

    const JNINativeMethod activity[] = {
        native("VideoDone", "()V", nativeVideoDone),
        native("VideoFail", "()V", nativeVideoFail),
        native("Resume", "()V", nativeResume),
        native("Pause", "()V", nativePause),
        native("ScaleMyView", "(Z)V", nativeScaleMyView),
    };
    const JNINativeMethod alert[] = {
        native("alertDidDismiss", "(Ljava/lang/String;I)V", nativeAlertDidDismiss),
    };
    const JNINativeMethod gameLib[] = {
        native("start", "(Ljava/lang/String;Ljava/lang/String;)Z", nativeStart),
        native("stop", "()V", nativeStop),
        native("advanceFrames", "(I)V", nativeAdvanceFrames),
        native("touch", "(IIFF)V", nativeTouch),
        native("backKey", "()V", nativeBackKey),
        native("background", "()V", nativeBackground),
        native("foreground", "()V", nativeForeground),
        native("sceneName", "()Ljava/lang/String;", nativeSceneName),
        native("hasEnded", "()Z", nativeHasEnded),
        native("time", "()D", nativeTime),
        native("setLevel", "(I)V", nativeSetLevel),
        native("settingsFileInt", "(Ljava/lang/String;Ljava/lang/String;)I", nativeSettingsFileInt),
    };
    registerOn(env, game().appSetting("activity-class"), activity);
    registerOn(env, game().appSetting("alert-class"), alert);
    registerOn(env, kGameLibClass, gameLib);
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    // The JVM unloads libraries on a thread of its own, once no Java code can call in.
    g_game.reset();
    setVm(nullptr);
}
