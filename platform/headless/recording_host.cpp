#include "recording_host.hpp"

#include <nlohmann/json.hpp>

namespace hdk {

std::optional<std::string> RecordingHost::callStatic(const std::string& /*classPath*/, const std::string& method,
                                                     const std::string& /*descriptor*/,
                                                     const std::vector<std::string>& args) {
    trace_.event("host", {{"method", method}, {"args", args}});
    if (method == "showNativeAlert") {
        lastAlert_ = "alert-" + std::to_string(++alerts_);
        return lastAlert_;
    }
    return std::string();
}

namespace {

class RecordingPlatform final : public e2d::Platform {
public:
    explicit RecordingPlatform(e2d::TraceSink& trace) : trace_(trace) {}
    void messageBox(const std::string& title, const std::string& text) override {
        trace_.event("message", {{"title", title}, {"text", text}});
    }
    void openUrl(const std::string& url) override { trace_.event("url", {{"url", url}}); }

private:
    e2d::TraceSink& trace_;
};

}  // namespace

std::unique_ptr<e2d::Platform> recordingPlatform(e2d::TraceSink& trace) {
    return std::make_unique<RecordingPlatform>(trace);
}

}  // namespace hdk
