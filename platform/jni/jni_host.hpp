// The Java host as the engine sees it: static methods of host classes, looked up by
// class path, name and type descriptor and called through JNI on the calling thread.
#pragma once

#include <memory>
#include <set>
#include <string>

#include <e2d/services.hpp>

namespace hdk::jni {

// Supports the descriptors the game uses: any number of String parameters, returning
// void (result "") or String (a null result reads ""). A class or method that is not
// there is "not found" (nullopt; logged once per method). A Java exception thrown by the
// host method is cleared and logged, and the call counts as not answered (nullopt).
class JniHostCalls final : public e2d::HostCalls {
public:
    std::optional<std::string> callStatic(const std::string& classPath, const std::string& method,
                                          const std::string& descriptor, const std::vector<std::string>& args) override;

private:
    void reportMissing(const std::string& what);
    std::set<std::string> missing_;
};

// The message box and web pages go to the host activity class (activityClass) when it has
// "showMessageBox(String title, String text)" and "openUrl(String url)"; a host without
// them gets a debug-log line instead.
std::unique_ptr<e2d::Platform> jniPlatform(e2d::HostCalls& host, const std::string& activityClass);

}  // namespace hdk::jni
