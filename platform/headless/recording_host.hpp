// The host of a headless run: every host call becomes a trace event, and nothing
// happens on its own.
#pragma once

#include <memory>
#include <string>

#include <e2d/debug.hpp>
#include <e2d/services.hpp>

namespace hdk {

// Writes `host` {method, args}; answers "showNativeAlert" with "alert-1", "alert-2", …
// and every other method with "" (found, no result). With an inner host (a window's), the
// call goes on to it and its answer is the one returned.
class RecordingHost final : public e2d::HostCalls {
public:
    explicit RecordingHost(e2d::TraceSink& trace, std::unique_ptr<e2d::HostCalls> inner = nullptr)
        : trace_(trace), inner_(std::move(inner)) {}
    std::optional<std::string> callStatic(const std::string& classPath, const std::string& method,
                                          const std::string& descriptor, const std::vector<std::string>& args) override;
    // The identifier of the latest alert shown ("" before the first).
    const std::string& lastAlertId() const { return lastAlert_; }

private:
    e2d::TraceSink& trace_;
    std::unique_ptr<e2d::HostCalls> inner_;
    int alerts_ = 0;
    std::string lastAlert_;
};

}  // namespace hdk
