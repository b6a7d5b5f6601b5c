/*
 * Keeps the process's JavaVM pointer and offers the string and exception helpers that the JNI code
 * builds on. setVm stores the pointer, and currentEnv derives the calling thread's environment
 * from it. Strings cross in both directions through Java's own UTF-8 charset. toUtf8 reports its
 * failures through clearAndLog, which in turn reads exception texts with modifiedUtf8 and not with
 * toUtf8, so a failing conversion can't recurse.
 */
#include "jni_util.hpp"

#include <e2d/base.hpp>

namespace hdk::jni {
namespace {

// Null until setVm is called with a VM, and again after setVm(nullptr).
JavaVM* g_vm = nullptr;

}  // namespace

void setVm(JavaVM* vm) { g_vm = vm; }

// A JNIEnv is valid only on its own thread, so it is fetched on each call and not stored. A thread
// unknown to the JVM is not attached here; it gets null, which callers must check.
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

namespace {

// The JVM's own form of a string: modified UTF-8, where a character outside the basic plane
// is two three-byte halves. Good enough for the log, where an exception's text goes.
std::string modifiedUtf8(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) {  // out of memory: an OutOfMemoryError is pending
        clearQuietly(env);
        return {};
    }
    // Copied before the release below, after which chars is no longer valid. Modified UTF-8 writes
    // a zero character as two bytes, so the copy does not end early at one.
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// java.nio.charset.StandardCharsets.UTF_8, or null with an exception pending.
jobject utf8Charset(JNIEnv* env) {
    Local<jclass> charsets(env, env->FindClass("java/nio/charset/StandardCharsets"));
    if (!charsets) return nullptr;
    jfieldID field = env->GetStaticFieldID(charsets.get(), "UTF_8", "Ljava/nio/charset/Charset;");
    return field ? env->GetStaticObjectField(charsets.get(), field) : nullptr;
}

}  // namespace

std::string toUtf8(JNIEnv* env, jstring s) {
    if (!s) return {};
    // The JDK's own encoder: real UTF-8, an unpaired surrogate becoming '?'.
    Local<jobject> utf8(env, utf8Charset(env));
    // Each step runs only if the one before it gave a result, so after a failure no further lookup
    // is made with an exception pending, and the single check on bytes catches them all.
    Local<jclass> stringClass(env, utf8 ? env->FindClass("java/lang/String") : nullptr);
    jmethodID getBytes =
        stringClass ? env->GetMethodID(stringClass.get(), "getBytes", "(Ljava/nio/charset/Charset;)[B") : nullptr;
    Local<jbyteArray> bytes(
        env, getBytes ? static_cast<jbyteArray>(env->CallObjectMethod(s, getBytes, utf8.get())) : nullptr);
    if (!bytes || env->ExceptionCheck()) {
        clearAndLog(env, "jni: reading a string");
        return {};
    }
    // Sized from the array and not from a terminator, so zero characters inside the text survive.
    // A character outside the basic plane takes 4 bytes here, against 6 in modified UTF-8.
    std::string out(std::size_t(env->GetArrayLength(bytes.get())), '\0');
    env->GetByteArrayRegion(bytes.get(), 0, jsize(out.size()), reinterpret_cast<jbyte*>(out.data()));
    return out;
}

// Unlike toUtf8, a failure is left to the caller: the result is null and the Java exception stays
// pending.
jstring newString(JNIEnv* env, const std::string& utf8Text) {
    // The JDK's own decoder; NewStringUTF would take modified UTF-8 only.
    Local<jobject> utf8(env, utf8Charset(env));
    Local<jclass> stringClass(env, utf8 ? env->FindClass("java/lang/String") : nullptr);
    jmethodID init =
        stringClass ? env->GetMethodID(stringClass.get(), "<init>", "([BLjava/nio/charset/Charset;)V") : nullptr;
    Local<jbyteArray> bytes(env, init ? env->NewByteArray(jsize(utf8Text.size())) : nullptr);
    if (!bytes) return nullptr;
    env->SetByteArrayRegion(bytes.get(), 0, jsize(utf8Text.size()), reinterpret_cast<const jbyte*>(utf8Text.data()));
    return static_cast<jstring>(env->NewObject(stringClass.get(), init, bytes.get(), utf8.get()));
}

// Returns true if an exception was pending, so callers can use it as their failure test after a
// call.
bool clearAndLog(JNIEnv* env, std::string_view context) {
    if (!env->ExceptionCheck()) return false;
    Local<jthrowable> thrown(env, env->ExceptionOccurred());
    // The exception is fetched first, as clearing drops it, and cleared before the lookups below,
    // which are not allowed while it is pending.
    env->ExceptionClear();
    std::string what = "an exception";
    if (thrown) {
        Local<jclass> cls(env, env->GetObjectClass(thrown.get()));
        jmethodID toString = env->GetMethodID(cls.get(), "toString", "()Ljava/lang/String;");
        if (toString) {
            Local<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), toString)));
            // toString is Java code and may throw as well; the general text "an exception" then
            // stays.
            if (env->ExceptionCheck()) env->ExceptionClear();
            else what = modifiedUtf8(env, text.get());
        } else {
            env->ExceptionClear();
        }
    }
    // A string_view need not end in a zero, so its length is passed along with it.
    e2d::logf("%.*s: %s", int(context.size()), context.data(), what.c_str());
    return true;
}

// For failures the caller expects or reports in its own words, such as a class that is not there.
void clearQuietly(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace hdk::jni
