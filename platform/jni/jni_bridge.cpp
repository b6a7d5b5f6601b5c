// The library's side of a Java host: JNI_OnLoad registers the native callbacks on the
// host's classes, and GameLib's natives let a Java host run the game without a display
// (the director on the calling thread, settings in a data folder, no sound, no drawing).
#include <jni.h>

#include <memory>
#include <string>
#include <thread>

#include <e2d/e2d.hpp>

#include "hotdog_game.hpp"
#include "jni_host.hpp"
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

// The thread that started the game; the engine takes no locks, so it is the only one
// allowed in.
std::thread::id g_engineThread;

bool onEngineThread(const char* native) {
    if (!g_game || std::this_thread::get_id() == g_engineThread) return true;
    e2d::logf("jni: %s called on another thread than the one that started the game; ignored", native);
    return false;
}

bool haveEngine(const char* native) {
    if (!onEngineThread(native)) return false;
    if (g_game && e2d::Director::exists()) return true;
    e2d::logf("jni: %s while no game runs (GameLib.start first); ignored", native);
    return false;
}

// ---- callbacks of the host activity class and the host alert class ------------------------

void JNICALL nativeVideoDone(JNIEnv*, jclass) {
    if (onEngineThread("VideoDone")) game().videoDone();
}
void JNICALL nativeVideoFail(JNIEnv*, jclass) {
    if (onEngineThread("VideoFail")) game().videoFail();
}
void JNICALL nativeResume(JNIEnv*, jclass) {
    if (onEngineThread("Resume")) game().resume();
}
void JNICALL nativePause(JNIEnv*, jclass) {
    if (onEngineThread("Pause")) game().pause();
}
void JNICALL nativeScaleMyView(JNIEnv*, jclass, jboolean flag) {
    if (onEngineThread("ScaleMyView")) game().scaleMyView(flag == JNI_TRUE);
}

void JNICALL nativeAlertDidDismiss(JNIEnv* env, jclass, jstring id, jint index) {
    if (!onEngineThread("alertDidDismiss")) return;
    if (!id) {
        e2d::log("jni: alertDidDismiss without an identifier; ignored");
        return;
    }
    game().alertDidDismiss(toUtf8(env, id), int(index));
}

// ---- GameLib: a Java host driving the game -----------------------------------------------

jboolean JNICALL nativeStart(JNIEnv* env, jclass, jstring dataDir, jstring assetDir) {
    hdk::HostSetup s;
    s.dataDir = toUtf8(env, dataDir);
    s.assetDir = toUtf8(env, assetDir);
    auto host = std::make_unique<JniHostCalls>();
    s.platform = jniPlatform(*host, game().appSetting("activity-class"));
    s.host = std::move(host);
    g_game.reset();
    g_game = std::make_unique<hdk::Game>(game());
    g_game->start(std::move(s));
    g_engineThread = std::this_thread::get_id();
    return g_game->launch() ? JNI_TRUE : JNI_FALSE;
}

void JNICALL nativeStop(JNIEnv*, jclass) {
    if (!onEngineThread("GameLib.stop")) return;
    g_game.reset();
}

void JNICALL nativeAdvanceFrames(JNIEnv*, jclass, jint n) {
    if (!haveEngine("GameLib.advanceFrames")) return;
    for (jint i = 0; i < n && !e2d::director().hasEnded(); ++i) e2d::director().mainLoop(kFrame);
}

void JNICALL nativeTouch(JNIEnv*, jclass, jint phase, jfloat x, jfloat y) {
    if (!haveEngine("GameLib.touch")) return;
    e2d::Director& d = e2d::director();
    if (!d.view()) {
        e2d::log("jni: GameLib.touch: no view to place the touch in; ignored");
        return;
    }
    const e2d::Vec2 p = d.view()->toView({x, y});  // the engine maps it back, as for a real touch
    e2d::EventDispatcher& ev = d.events();
    switch (phase) {
        case 0: ev.touchBegan(0, p); break;
        case 1: ev.touchMoved(0, p); break;
        case 2: ev.touchEnded(0, p); break;
        case 3: ev.touchCancelled(0, p); break;
        default: e2d::logf("jni: GameLib.touch: unknown phase %d; ignored", int(phase)); break;
    }
}

void JNICALL nativeBackKey(JNIEnv*, jclass) {
    if (!haveEngine("GameLib.backKey")) return;
    e2d::director().events().keyPressed(e2d::KeyCode::Back);
    e2d::director().events().keyReleased(e2d::KeyCode::Back);
}

void JNICALL nativeBackground(JNIEnv*, jclass) {
    if (haveEngine("GameLib.background")) g_game->app()->onBackground();
}

void JNICALL nativeForeground(JNIEnv*, jclass) {
    if (haveEngine("GameLib.foreground")) g_game->app()->onForeground();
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
    if (onEngineThread("GameLib.setLevel")) game().chooseLevel(int(level));
}

jint JNICALL nativeSettingsFileInt(JNIEnv* env, jclass, jstring path, jstring key) {
    // A store of its own on the file, as the next process would open it.
    return e2d::openSettingsFile(toUtf8(env, path))->getInt(toUtf8(env, key));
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
        system ? env->GetStaticMethodID(system.get(), "getProperty", "(Ljava/lang/String;)Ljava/lang/String;") : nullptr;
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
        Local<jstring> value(env, static_cast<jstring>(env->CallStaticObjectMethod(system.get(), getProperty, key.get())));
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
        native("touch", "(IFF)V", nativeTouch),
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
