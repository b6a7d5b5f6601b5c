// Small, exception-safe helpers over the JNI calls the bridge makes.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace hdk::jni {

// Set once by JNI_OnLoad.
void setVm(JavaVM* vm);
// The calling thread's environment, or null (with one log line) when the library is not
// loaded or the thread is not attached to the JVM.
JNIEnv* currentEnv();

// A Java string as UTF-8 (not the JVM's modified UTF-8); a null reference reads as "".
std::string toUtf8(JNIEnv* env, jstring s);
// A Java string from UTF-8 (a local reference), or null with an exception pending.
jstring newString(JNIEnv* env, const std::string& utf8Text);

// If an exception is pending: clears it and logs "<context>: <exception>". Returns
// whether there was one.
bool clearAndLog(JNIEnv* env, std::string_view context);
// If an exception is pending: clears it without a word (a lookup that found nothing).
void clearQuietly(JNIEnv* env);

// Deletes a local reference on scope exit (a bridge call may make many inside one
// native frame, e.g. while advancing frames).
template <class T>
class Local {
public:
    Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    Local(Local&& o) noexcept : env_(o.env_), ref_(o.ref_) { o.ref_ = nullptr; }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    Local& operator=(Local&&) = delete;
    ~Local() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

}  // namespace hdk::jni
