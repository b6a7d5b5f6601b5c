// The trace of a run: one JSON object per line, `t` and `ev` first (events: doc/headless.md).
#pragma once

#include <functional>
#include <ostream>

#include <e2d/services.hpp>

namespace hdk {

class JsonLinesTrace final : public e2d::TraceSink {
public:
    // `clock` gives the simulated time in seconds at the moment an event is written.
    JsonLinesTrace(std::ostream& out, std::function<double()> clock);
    void event(std::string_view ev, const nlohmann::json& fields) override;

private:
    std::ostream& out_;
    std::function<double()> clock_;
};

}  // namespace hdk
