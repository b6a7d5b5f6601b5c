// What a phone's GLSurfaceView gives the game, for the JVM tests: a GL context current on
// the game's thread with a window of a given size (headless EGL), destroyed and made anew as
// a surface is lost and created, and its pictures.
#include <jni.h>

#include <memory>
#include <string>

#include "egl/headless_gl.hpp"

namespace {
std::unique_ptr<hdk::egl::HeadlessGl> g_gl;

jstring text(JNIEnv* env, const std::string& s) { return env->NewStringUTF(s.c_str()); }
}  // namespace

// Null when the context is there, else why not.
extern "C" JNIEXPORT jstring JNICALL Java_com_hotdogkitchen_game_tests_TestSurface_open(JNIEnv* env, jclass, jint width,
                                                                                        jint height) {
    g_gl.reset();
    std::string error;
    g_gl = hdk::egl::HeadlessGl::create(int(width), int(height), error);
    return g_gl ? nullptr : text(env, error);
}

extern "C" JNIEXPORT void JNICALL Java_com_hotdogkitchen_game_tests_TestSurface_close(JNIEnv*, jclass) { g_gl.reset(); }

// Writes the window as a PNG; null when written, else why not.
extern "C" JNIEXPORT jstring JNICALL Java_com_hotdogkitchen_game_tests_TestSurface_writePng(JNIEnv* env, jclass,
                                                                                            jstring path) {
    if (!g_gl) return text(env, "no surface open");
    const char* p = env->GetStringUTFChars(path, nullptr);
    if (!p) return text(env, "no path");
    const std::string file = p;
    env->ReleaseStringUTFChars(path, p);
    std::string error;
    return g_gl->writePng(file, error) ? nullptr : text(env, error);
}
