/*
 * Records each host call in the trace, then passes it to the inner host or answers it itself.
 */
#include "recording_host.hpp"

#include <nlohmann/json.hpp>

namespace hdk {

std::optional<std::string> RecordingHost::callStatic(const std::string& classPath, const std::string& method,
                                                     const std::string& descriptor,
                                                     const std::vector<std::string>& args) {
    trace_.event("host", {{"method", method}, {"args", args}});
    // The inner host's alerts bypass the counter, so lastAlert_ stays as it was.
    if (inner_) return inner_->callStatic(classPath, method, descriptor, args);
    if (method == "showNativeAlert") {
        lastAlert_ = "alert-" + std::to_string(++alerts_);
        return lastAlert_;
    }
    return std::string();
}

}  // namespace hdk
