// The host of a headless run: every host call becomes a trace event, and nothing
// happens on its own.
#pragma once

#include <string>

#include <e2d/services.hpp>

namespace hdk {

// Writes `host` {method, args}; answers "showNativeAlert" with "alert-1", "alert-2", …
// and every other method with "" (found, no result).
class RecordingHost final : public e2d::HostCalls {
public:
    explicit RecordingHost(e2d::TraceSink& trace) : trace_(trace) {}
    std::optional<std::string> callStatic(const std::string& classPath, const std::string& method,
                                          const std::string& descriptor, const std::vector<std::string>& args) override;
    // The identifier of the latest alert shown ("" before the first).
    const std::string& lastAlertId() const { return lastAlert_; }

private:
    e2d::TraceSink& trace_;
    int alerts_ = 0;
    std::string lastAlert_;
};

}  // namespace hdk
