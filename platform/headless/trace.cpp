#include "trace.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace hdk {

JsonLinesTrace::JsonLinesTrace(std::ostream& out, std::function<double()> clock)
    : out_(out), clock_(std::move(clock)) {}

void JsonLinesTrace::event(std::string_view ev, const nlohmann::json& fields) {
    // Frames are 1/60 s: milliseconds keep every frame apart and the numbers short.
    const double t = std::round(clock_() * 1000.0) / 1000.0;
    std::string line = "{\"t\":" + nlohmann::json(t).dump() + ",\"ev\":" + nlohmann::json(ev).dump();
    if (fields.is_object() && !fields.empty()) {
        const std::string rest = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        line += ',';
        line.append(rest, 1, std::string::npos);  // the fields without their opening brace
    } else if (!fields.is_null() && !fields.is_object()) {
        line += ",\"value\":" + fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
    } else {
        line += '}';
    }
    if (!failure_.empty()) return;
    errno = 0;
    out_ << line << '\n';
    out_.flush();  // a run that crashes still leaves everything up to the crash
    if (!out_) failure_ = errno ? std::strerror(errno) : "write error";
}

}  // namespace hdk
