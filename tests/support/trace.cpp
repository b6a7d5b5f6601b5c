/*
 * Keeps the events of a test in one list, in the order written, and answers each query by scanning
 * it. only() and matching() return copies, and the log and field queries build on them through
 * of(); find() returns a pointer into the list itself.
 */
#include "trace.hpp"

#include <gtest/gtest.h>

#include <e2d/director.hpp>

using nlohmann::json;

void CapturingTrace::event(std::string_view ev, const json& fields) {
    events.push_back({e2d::Director::exists() ? e2d::director().time() : 0.0, std::string(ev), fields});
}

std::vector<TraceEvent> CapturingTrace::only(std::initializer_list<std::string_view> kinds) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : events)
        for (std::string_view k : kinds)
            if (e.ev == k) out.push_back(e);
    return out;
}

std::vector<TraceEvent> CapturingTrace::matching(std::string_view ev, const json& match, double since) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : events) {
        // The small margin keeps an event stamped at `since` when summed frame times differ by
        // rounding.
        if (e.ev != ev || e.t < since - 1e-9) continue;
        bool all = true;
        // An empty `match` accepts every event of the kind. contains() comes first because [] on a
        // const json needs an existing key.
        for (const auto& [k, v] : match.items()) all = all && e.fields.contains(k) && e.fields[k] == v;
        if (all) out.push_back(e);
    }
    return out;
}

const TraceEvent* CapturingTrace::find(std::string_view ev, std::string_view field, const json& value) const {
    // The pointer holds only until the next event is recorded, since growing the list may move it.
    for (const TraceEvent& e : events)
        if (e.ev == ev && e.fields.contains(field) && e.fields[std::string(field)] == value) return &e;
    ADD_FAILURE() << "no " << ev << " event with " << field << " = " << value.dump();
    return nullptr;
}

std::vector<std::string> CapturingTrace::logs() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : of("log")) out.push_back(e.fields.value("text", ""));
    return out;
}

int CapturingTrace::logsMentioning(std::string_view needle) const {
    int n = 0;
    for (const std::string& text : logs())
        if (text.find(needle) != std::string::npos) ++n;
    return n;
}

std::vector<json> CapturingTrace::fieldsOf(std::string_view ev) const {
    std::vector<json> out;
    for (const TraceEvent& e : of(ev)) out.push_back(e.fields);
    return out;
}
