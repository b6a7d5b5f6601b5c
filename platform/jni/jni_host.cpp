/*
 * Calls static methods of Java classes by name and turns each way a call can fail into an empty
 * optional. callStatic checks the descriptor against the arguments, looks up class and method,
 * makes the Java strings, calls, and reads back any text. A Java exception is cleared at the step
 * that raised it, because most JNI functions may not be called while one is pending. JniPlatform
 * sits on top of this and writes to the log when a call gets no answer.
 */
#include "jni_host.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include <e2d/base.hpp>

#include "jni_util.hpp"

namespace hdk::jni {
namespace {

constexpr std::string_view kString = "Ljava/lang/String;";

struct Signature {
    std::size_t textArgs = 0;
    bool returnsText = false;
};

// "(Ljava/lang/String;...)V" or "(...)Ljava/lang/String;"; anything else is unsupported.
std::optional<Signature> parseDescriptor(std::string_view d) {
    if (d.empty() || d.front() != '(') return std::nullopt;
    d.remove_prefix(1);
    Signature sig;
    // "(Ljava/lang/String;Ljava/lang/String;)V" passes here twice, giving textArgs 2 and leaving
    // ")V". With "(I)V" the loop stops at the I, and the check for ')' refuses it.
    while (d.substr(0, kString.size()) == kString) {
        ++sig.textArgs;
        d.remove_prefix(kString.size());
    }
    if (d.empty() || d.front() != ')') return std::nullopt;
    d.remove_prefix(1);
    if (d == "V") return sig;
    if (d == kString) {
        sig.returnsText = true;
        return sig;
    }
    return std::nullopt;
}

}  // namespace

// insert tells whether the name is new, so repeats stay silent. The set belongs to this object,
// and another JniHostCalls logs the same name again.
void JniHostCalls::reportMissing(const std::string& what) {
    if (missing_.insert(what).second) e2d::logf("host: %s not found; skipped", what.c_str());
}

std::optional<std::string> JniHostCalls::callStatic(const std::string& classPath, const std::string& method,
                                                    const std::string& descriptor,
                                                    const std::vector<std::string>& args) {
    // The descriptor is part of the name, so overloads of one method are reported separately.
    const std::string name = classPath + "." + method + descriptor;
    const auto sig = parseDescriptor(descriptor);
    // The JVM reads as many values as the descriptor declares, so a different number of arguments
    // must be refused before the call.
    if (!sig || sig->textArgs != args.size()) {
        e2d::logf("host: cannot call %s with %zu text argument(s)", name.c_str(), args.size());
        return std::nullopt;
    }
    JNIEnv* env = currentEnv();
    if (!env) return std::nullopt;

    Local<jclass> cls(env, env->FindClass(classPath.c_str()));
    if (!cls) {
        clearQuietly(env);  // NoClassDefFoundError
        reportMissing(name);
        return std::nullopt;
    }
    jmethodID id = env->GetStaticMethodID(cls.get(), method.c_str(), descriptor.c_str());
    if (!id) {
        clearQuietly(env);  // NoSuchMethodError
        reportMissing(name);
        return std::nullopt;
    }

    // Declared outside the loop because values holds bare references to these strings, which the
    // call below still reads.
    std::vector<Local<jstring>> texts;
    texts.reserve(args.size());
    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        texts.emplace_back(env, env->NewStringUTF(args[i].c_str()));
        if (!texts.back()) {
            clearAndLog(env, "host: " + name + ": making an argument");
            return std::nullopt;
        }
        values[i].l = texts.back().get();
    }

    if (!sig->returnsText) {
        // The A forms take their arguments as an array, which suits a count known only at run
        // time.
        env->CallStaticVoidMethodA(cls.get(), id, values.data());
        if (clearAndLog(env, "host: " + name + " threw")) return std::nullopt;
        // An empty string still counts as an answer; only nullopt means the call failed.
        return std::string();
    }
    Local<jstring> result(env, static_cast<jstring>(env->CallStaticObjectMethodA(cls.get(), id, values.data())));
    if (clearAndLog(env, "host: " + name + " threw")) return std::nullopt;
    return toUtf8(env, result.get());
}

namespace {

class JniPlatform final : public e2d::Platform {
public:
    JniPlatform(e2d::HostCalls& host, std::string activityClass)
        : host_(host), activityClass_(std::move(activityClass)) {}
    void messageBox(const std::string& title, const std::string& text) override {
        // nullopt also covers a method that exists but threw, so the text reaches the log in that
        // case too.
        if (!host_.callStatic(activityClass_, "showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V",
                              {title, text}))
            e2d::logf("message box: %s: %s", title.c_str(), text.c_str());
    }
    void openUrl(const std::string& url) override {
        if (!host_.callStatic(activityClass_, "openUrl", "(Ljava/lang/String;)V", {url}))
            e2d::logf("open url: %s", url.c_str());
    }

private:
    // Not owned: the host given to jniPlatform must outlive this object.
    e2d::HostCalls& host_;
    std::string activityClass_;
};

}  // namespace

std::unique_ptr<e2d::Platform> jniPlatform(e2d::HostCalls& host, const std::string& activityClass) {
    return std::make_unique<JniPlatform>(host, activityClass);
}

}  // namespace hdk::jni
