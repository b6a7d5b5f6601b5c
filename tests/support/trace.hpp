// The one trace sink of every test, engine- and game-level: keeps every event of the test,
// stamped with the director's time, and answers the questions tests ask of it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/debug.hpp>

struct TraceEvent {
    double t;  // the director's time when it was written (0 without a director)
    std::string ev;
    nlohmann::json fields;
};

class CapturingTrace final : public e2d::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override;

    // Events of these kinds, in order.
    std::vector<TraceEvent> only(std::initializer_list<std::string_view> kinds) const;
    std::vector<TraceEvent> of(std::string_view ev) const { return only({ev}); }
    // Only the fields of the events of one kind.
    std::vector<nlohmann::json> fieldsOf(std::string_view ev) const;
    // The texts of the `log` events, and how many of them contain `needle`.
    std::vector<std::string> logs() const;
    int logsMentioning(std::string_view needle) const;
    // Events of one kind whose fields include all of `match`, written at `since` or later.
    std::vector<TraceEvent> matching(std::string_view ev, const nlohmann::json& match = nlohmann::json::object(),
                                     double since = 0) const;
    // The first event of `ev` whose `field` is `value`; fails the test when there is none.
    const TraceEvent* find(std::string_view ev, std::string_view field, const nlohmann::json& value) const;

    std::vector<TraceEvent> events;
};
