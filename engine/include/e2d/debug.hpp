// What hosts, tools and tests see of a running game: the trace of its events and the dumps
// of its scenes (doc/headless.md says what is in them). A game needs neither, so this is the
// only engine header that brings in nlohmann/json.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "e2d/node.hpp"

namespace e2d {

// ---- trace -------------------------------------------------------------------------------
// Receives the engine's observable events (`scene`, `log`, `particle`, `label`, `engine`,
// and those of the recording decorators). `fields` is a JSON object without `t` and `ev`;
// the sink adds the simulated time.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void event(std::string_view ev, const nlohmann::json& fields) = 0;
};

// Writes a trace event through the current director's sink, if any (no-op otherwise).
void traceEvent(std::string_view ev, const nlohmann::json& fields);

// ---- scene dumps -------------------------------------------------------------------------
// One node's entry in a dump, filled by Node::dump and the overrides of the kinds that add
// fields of their own.
struct NodeDump {
    nlohmann::json fields;
};

// The node and its subtree as a dump shows them.
nlohmann::json dumpOf(const Node& node);

}  // namespace e2d
