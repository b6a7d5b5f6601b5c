// The trace of a run: one JSON object per line, `t` and `ev` first (events: doc/headless.md).
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <e2d/debug.hpp>

namespace hdk {

class JsonLinesTrace final : public e2d::TraceSink {
public:
    // `clock` gives the simulated time in seconds at the moment an event is written.
    JsonLinesTrace(std::ostream& out, std::function<double()> clock);
    void event(std::string_view ev, const nlohmann::json& fields) override;
    // Why a line could not be written ("" while every line was).
    const std::string& failure() const { return failure_; }

private:
    std::ostream& out_;
    std::function<double()> clock_;
    std::string failure_;
};

}  // namespace hdk
