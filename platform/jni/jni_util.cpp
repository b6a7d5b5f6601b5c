#include "jni_util.hpp"

#include <e2d/base.hpp>

namespace hdk::jni {
namespace {

JavaVM* g_vm = nullptr;

}  // namespace

void setVm(JavaVM* vm) { g_vm = vm; }

JNIEnv* currentEnv() {
    if (!g_vm) {
        e2d::log("jni: the library was not loaded by a JVM");
        return nullptr;
    }
    void* env = nullptr;
    if (g_vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) {
        e2d::log("jni: this thread is not attached to the JVM; host calls must come from the engine thread");
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

std::string toUtf8(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) {  // out of memory: an OutOfMemoryError is pending
        clearAndLog(env, "jni: reading a string");
        return {};
    }
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

bool clearAndLog(JNIEnv* env, std::string_view context) {
    if (!env->ExceptionCheck()) return false;
    Local<jthrowable> thrown(env, env->ExceptionOccurred());
    env->ExceptionClear();
    std::string what = "an exception";
    if (thrown) {
        Local<jclass> cls(env, env->GetObjectClass(thrown.get()));
        jmethodID toString = env->GetMethodID(cls.get(), "toString", "()Ljava/lang/String;");
        if (toString) {
            Local<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), toString)));
            if (env->ExceptionCheck()) env->ExceptionClear();
            else what = toUtf8(env, text.get());
        } else {
            env->ExceptionClear();
        }
    }
    e2d::logf("%.*s: %s", int(context.size()), context.data(), what.c_str());
    return true;
}

void clearQuietly(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace hdk::jni
