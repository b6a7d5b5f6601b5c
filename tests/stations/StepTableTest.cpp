// A station's table of steps with a slip in it: the station's own code is wrong, and it
// says so at once, naming the station, rather than running a step it does not have.
#include <stdexcept>

#include "station_test.hpp"

using namespace e2d;

namespace {

// A station whose rows are the test's; it begins step `begin` as it opens.
class Slipped : public Station<Slipped> {
public:
    using Row = StepRow;
    static inline std::vector<Row> rows;
    static inline int begin = 0;

private:
    void create_playarea() override {
        setSteps(rows);
        advance(begin);
    }
};
[[maybe_unused]] const bool registered = Slipped::registerAs("Slipped");

struct SlipCase {
    const char* name;
    std::vector<Slipped::Row> rows;
    int begin;
    const char* message;
};

class StepTableSlips : public StationTest, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(StepTableSlips, AreNamedAsTheStationIsMade) {
    Slipped::rows = GetParam().rows;
    Slipped::begin = GetParam().begin;
    try {
        Slipped::create();
        FAIL() << "no slip found";
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), GetParam().message); }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTableSlips,
    ::testing::Values(
        SlipCase{"TwoRowsOfAStep", {{.step = 1, .hint = 1}, {.step = 1, .hint = 2}}, 1, "Slipped: two rows for step 1"},
        SlipCase{"TwoTextsOfAHint",
                 {{.step = 1, .hint = 1, .text = "Add Oil"}, {.hint = 1, .text = "Add Salt"}},
                 1,
                 "Slipped: two texts for hint 1"},
        SlipCase{"AStepWithNoRow", {{.step = 1, .hint = 1}}, 2, "Slipped has no row for step 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
