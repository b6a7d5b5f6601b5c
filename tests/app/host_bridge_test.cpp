// The host facades and the native callbacks, against the headless recording host and a
// host that answers from a table.
#include <functional>
#include <map>

#include "app/AppConfig.hpp"
#include "app/CommonClass.hpp"
#include "app/GameState.hpp"
#include "app/HostBridge.hpp"
#include "app/NativeAlert.hpp"
#include "case_names.hpp"
#include "game_test.hpp"

namespace apptest {
namespace {

using nlohmann::json;

// A host that keeps every call (class path included) and answers from `answers`
// (method -> result; a method missing from the table is "not found").
class TableHost final : public e2d::HostCalls {
public:
    struct Call {
        std::string classPath, method, descriptor;
        std::vector<std::string> args;
    };
    // The list belongs to the test, because the host itself is handed over to startDirector(); it
    // must outlive the last call made through the host.
    TableHost(std::vector<Call>& calls, std::map<std::string, std::string> answers)
        : calls_(calls), answers_(std::move(answers)) {}
    std::optional<std::string> callStatic(const std::string& classPath, const std::string& method,
                                          const std::string& descriptor,
                                          const std::vector<std::string>& args) override {
        // Recorded before the lookup, so a call to a method missing from the table is kept too.
        calls_.push_back({classPath, method, descriptor, args});
        auto it = answers_.find(method);
        // No value means the method was not found; an empty string means it was found and returned
        // nothing. The facades treat a call by this difference, so the two must not be merged.
        if (it == answers_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::vector<Call>& calls_;
    std::map<std::string, std::string> answers_;
};

// JNI notation for a method that takes five strings and returns one. It is compared literally, so
// changing the alert's parameters means changing this too.
constexpr const char* kAlertDescriptor =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

using HostBridge = LaunchTest;

TEST_F(HostBridge, CallsTheHostsStaticMethodsByClassNameAndDescriptor) {
    std::vector<TableHost::Call> calls;
    // Replaces the fixture's director with one whose host knows all three methods, so none of the
    // calls is answered with "not found".
    startDirector(std::make_unique<TableHost>(
        calls, std::map<std::string, std::string>{
                   {"displayInterstitial", ""}, {"ShowRewardedVideo", ""}, {"showNativeAlert", "a1"}}));
    // The class name goes in with dots and must reach the host with slashes, the form JNI uses:
    // org.example.host.Main becomes org/example/host/Main.
    ASSERT_TRUE(setAppSetting("activity-class", "org.example.host.Main"));
    CommonClass::FullAd();
    CommonClass::VideoAd();
    NativeAlert::showWithCallback("T", "M", "N", "P", "", 0, nullptr);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].classPath, "org/example/host/Main");
    EXPECT_EQ(calls[0].method, "displayInterstitial");
    EXPECT_EQ(calls[0].descriptor, "()V");
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(calls[1].method, "ShowRewardedVideo");
    EXPECT_EQ(calls[1].descriptor, "()V");
    // The alert has a class setting of its own, so overriding the activity class leaves it at the
    // default.
    EXPECT_EQ(calls[2].classPath, kDefaultAlertClass);
    EXPECT_EQ(calls[2].method, "showNativeAlert");
    EXPECT_EQ(calls[2].descriptor, kAlertDescriptor);
    // The unused neutral text is still passed, as an empty string, so the number of arguments
    // keeps matching the five in the descriptor.
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"T", "M", "N", "P", ""}));
}

// ---- NativeAlert -------------------------------------------------------------------------

class Alerts : public LaunchTest {
protected:
    // Shows an alert whose callback appends (tag, button) to `answers`.
    void show(int tag) {
        // The callback captures the fixture, so an answer can be recorded after show() has
        // returned.
        NativeAlert::showWithCallback("Alert", "Sure?", "NO", "YES", "", tag, [this](int t, NativeAlert::ButtonType b) {
            answers.push_back({t, int(b)});
        });
    }
    std::vector<std::pair<int, int>> answers;
};

// The recording host names its alerts alert-1, alert-2 and so on in the order shown; the tests in
// this class build on that numbering.
TEST_F(Alerts, TwoAlertsStayApartAndEachAnswersOnce) {
    show(10);
    show(20);
    const auto hosts = trace_.only({"host"});
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].fields["method"], "showNativeAlert");
    EXPECT_EQ(hosts[0].fields["args"], json::array({"Alert", "Sure?", "NO", "YES", ""}));

    // The second alert is answered first, so a match by order instead of identifier would give the
    // wrong tag. Index -1 is the positive button and -2 the negative one.
    alertDidDismiss("alert-2", -1);
    EXPECT_TRUE(isPopupTap);
    // These three carry -2, which would turn isPopupTap off if one of them matched; that it stays
    // true shows they were ignored.
    alertDidDismiss("alert-2", -2);  // already dismissed
    alertDidDismiss("alert-7", -2);  // never shown
    alertDidDismiss("", -2);
    EXPECT_TRUE(isPopupTap) << "unmatched dismissals change nothing";
    alertDidDismiss("alert-1", -2);
    EXPECT_FALSE(isPopupTap);
    // Answers come in the order of dismissal, tag 20 before tag 10, and the unmatched calls add
    // none.
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{20, NativeAlert::Positive}, {10, NativeAlert::Negative}}));
}

TEST_F(Alerts, AnyOtherIndexIsANeutralCloseThatLeavesIsPopupTap) {
    int shown = 0;
    // Both starting values are tried, because a neutral close that wrote either true or false
    // would go unseen with just one of them.
    for (bool before : {false, true}) {
        for (int index : {0, 1, -3, 99}) {
            answers.clear();
            isPopupTap = before;
            // The index doubles as the tag, so the answer also shows which alert it belongs to.
            show(index);
            // The count runs on through both rounds, as the host's numbering does: the second
            // round begins with alert-5.
            alertDidDismiss("alert-" + std::to_string(++shown), index);
            EXPECT_EQ(isPopupTap, before) << "index " << index;
            EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{index, NativeAlert::Other}})) << "index " << index;
        }
    }
}

TEST_F(Alerts, PositiveAnswerSetsIsPopupTapBeforeTheCallbackRuns) {
    bool seen = false;
    // The callback reads the flag while it runs; checking only after the dismissal would not
    // reveal a flag set too late.
    NativeAlert::showWithCallback("Alert", "Exit?", "NO", "YES", "", 0,
                                  [&](int, NativeAlert::ButtonType) { seen = isPopupTap; });
    alertDidDismiss("alert-1", -1);
    EXPECT_TRUE(seen);
}

TEST_F(Alerts, ACallbackMayShowTheNextAlert) {
    // The second alert is registered while the first is still being dismissed, so the dismissal
    // must cope with the set of open alerts growing under it.
    NativeAlert::showWithCallback("First", "", "NO", "YES", "", 1, [this](int, NativeAlert::ButtonType) { show(2); });
    alertDidDismiss("alert-1", -2);
    alertDidDismiss("alert-2", -1);
    // Only tag 2 is listed, since the first alert's callback shows the next one and records
    // nothing itself.
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{2, NativeAlert::Positive}}));
}

// What the host answers decides whether there is anything to wait for.
struct HostAnswer {
    const char* name;
    std::map<std::string, std::string> answers;
    // False passes an empty std::function, which would throw if a dismissal called it.
    bool withCallback;
};

// Three ways for an alert to leave nothing pending: the host lacks the method, it returns no
// identifier, or the caller gave no callback.
class AlertsNotKept : public LaunchTest, public ::testing::WithParamInterface<HostAnswer> {};

TEST_P(AlertsNotKept, NothingAnswersLater) {
    std::vector<TableHost::Call> calls;
    startDirector(std::make_unique<TableHost>(calls, GetParam().answers));
    int called = 0;
    NativeAlert::Callback cb;
    if (GetParam().withCallback) cb = [&](int, NativeAlert::ButtonType) { ++called; };
    NativeAlert::showWithCallback("Alert", "Sure?", "NO", "YES", "", 0, cb);
    // Both identifiers are tried in each case. The empty one would match an alert wrongly stored
    // under an empty identifier, and "id" one kept although it has no callback.
    for (const char* id : {"", "id"}) alertDidDismiss(id, -1);
    EXPECT_EQ(called, 0);
    // A positive index normally sets isPopupTap; here it must not, even though the NoCallback host
    // did return an identifier.
    EXPECT_FALSE(isPopupTap);
}

INSTANTIATE_TEST_SUITE_P(Hosts, AlertsNotKept,
                         ::testing::Values(HostAnswer{"NoAlertMethod", {}, true},
                                           HostAnswer{"EmptyIdentifier", {{"showNativeAlert", ""}}, true},
                                           HostAnswer{"NoCallback", {{"showNativeAlert", "id"}}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- native callbacks --------------------------------------------------------------------

TEST_F(HostBridge, VideoDoneUnlocksTheLevelInWhichLevelAndFlushes) {
    for (int level : {2, 6}) {  // 6: no level chosen yet; its key is written all the same
        // Each round starts from an empty trace, so the second does not see the first one's
        // events.
        trace_.events.clear();
        WhichLevel = level;
        VideoDone();
        // The spelling is part of the stored key, so correcting it would lose the unlocks players
        // already have.
        const std::string key = "VedioAd" + std::to_string(level);
        std::vector<std::string> seen;
        // The three kinds are gathered in one list to check their order as well: for level 2 it
        // reads "videoaddone 2", "VedioAd2=1", "flush". The flush must come after the write to
        // save it.
        for (const TraceEvent& e : trace_.only({"log", "setting", "flush"}))
            seen.push_back(e.ev == "log"     ? e.fields["text"].get<std::string>()
                           : e.ev == "flush" ? "flush"
                                             : e.fields["key"].get<std::string>() + "=" + e.fields["value"].dump());
        EXPECT_EQ(seen, (std::vector<std::string>{"videoaddone " + std::to_string(level), key + "=1", "flush"}));
    }
    // Without the restart the value could come from memory; a new director on the same folder has
    // to get it from the file.
    e2d::Director::shutdown();  // the next process reads the file
    startDirector();
    EXPECT_EQ(e2d::director().settings().getInt("VedioAd2"), 1);
}

TEST_F(HostBridge, VideoFailShowsTheMessageBox) {
    VideoFail();
    const auto messages = trace_.only({"message"});
    ASSERT_EQ(messages.size(), 1u);
    // The title is empty on purpose of the check: the whole object is compared, so an added title
    // or field fails too.
    EXPECT_EQ(messages[0].fields, (json{{"title", ""}, {"text", "Video Ads not available!"}}));
}

TEST_F(HostBridge, ScaleMyViewFalseChangesNothing) {
    e2d::Layer* layer = runEmptyScene();
    ScaleMyView(false);
    EXPECT_TRUE(trace_.only({"setting", "flush"}).empty());
    // The layer's parent is the running scene, the node that ScaleMyView(true) would squeeze.
    EXPECT_EQ(layer->parent()->scaleY(), 1.0f);
}

TEST_F(HostBridge, ScaleMyViewTrueWithoutASceneOnlyNotesTheAd) {
    ScaleMyView(true);
    const auto writes = trace_.only({"setting", "flush"});
    // Flushes are in the filter too, so a single entry proves that isAdLoaded is written but not
    // flushed when there is no scene.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].fields, (json{{"key", "isAdLoaded"}, {"type", "bool"}, {"value", true}}));
}

TEST_F(HostBridge, ScaleMyViewTrueSqueezesOnlyTheRunningScene) {
    runEmptyScene();
    e2d::Scene* first = e2d::director().runningScene();
    ScaleMyView(true);
    std::vector<std::string> seen;
    for (const TraceEvent& e : trace_.only({"setting", "flush"}))
        seen.push_back(e.ev == "flush" ? "flush" : e.fields["key"].get<std::string>() + "=" + e.fields["value"].dump());
    // With a scene running, the ratio and a flush follow the flag, in this order, so both settings
    // are written before the flush.
    EXPECT_EQ(seen, (std::vector<std::string>{"isAdLoaded=true", "AdScaleRatio=0.85", "flush"}));
    EXPECT_FLOAT_EQ(first->scaleY(), 0.85f);
    // Only the height shrinks, to 0.85; the width keeps its full scale.
    EXPECT_FLOAT_EQ(first->scaleX(), 1.0f);

    e2d::director().replaceScene(e2d::Scene::create());
    // One frame passes so that the replacement is in place before it is examined. The squeeze
    // belongs to the old scene and must not carry over to the new one.
    wait(1.0 / 60);
    EXPECT_FLOAT_EQ(e2d::director().runningScene()->scaleY(), 1.0f);
}

TEST(HostBridgeWithoutEngine, CallbacksBeforeTheEngineStartsAreIgnored) {
    // This test has no fixture to start a director, and shutting down first removes one that an
    // earlier test may have left.
    e2d::Director::shutdown();
    ScaleMyView(true);
    VideoDone();
    VideoFail();
    Pause();
    Resume();
    alertDidDismiss("alert-1", -1);
    // Ignoring a call also means not creating a director on the way.
    EXPECT_FALSE(e2d::Director::exists());
}

// ---- app settings ------------------------------------------------------------------------

struct SettingCase {
    const char* name;
    const char* value;
    bool accepted;
    // Points at the global itself, so it is read after the call and shows the change.
    const std::string* setting;
    // After a refusal this is the default, as a rejected value must leave the setting untouched.
    const char* expected;  // the setting afterwards
};

class AppSettings : public ::testing::TestWithParam<SettingCase> {
protected:
    // The settings are globals that outlive a test, so an accepted override would otherwise leak
    // into the next case, where a refusal is expected to leave the default.
    void TearDown() override { resetAppSettings(); }
};

// Checks the result and the stored value together: a call that returned false but still wrote the
// value would fail.
TEST_P(AppSettings, OverrideOrRefusal) {
    const SettingCase& c = GetParam();
    EXPECT_EQ(setAppSetting(c.name, c.value), c.accepted);
    EXPECT_EQ(*c.setting, c.expected);
}

// Class names may use dots or slashes but not be empty or end in a dot. An address needs http or
// https and something after the "//"; quotes and backslashes pass unchanged. For the unknown name
// the privacy address serves as the witness that nothing was written.
INSTANTIATE_TEST_SUITE_P(
    Values, AppSettings,
    ::testing::Values(
        SettingCase{"activity-class", "com.example.Game", true, &AppActivityClassName, "com/example/Game"},
        SettingCase{"alert-class", "com/example/Alert", true, &AppAlertClassName, "com/example/Alert"},
        SettingCase{"alert-class", "", false, &AppAlertClassName, kDefaultAlertClass},
        SettingCase{"activity-class", "com.example.", false, &AppActivityClassName, kDefaultActivityClass},
        SettingCase{"privacy-url", "https://example.org/p", true, &PrivacyPolicyUrl, "https://example.org/p"},
        SettingCase{"privacy-url", "http://example.org/p", true, &PrivacyPolicyUrl, "http://example.org/p"},
        SettingCase{"privacy-url", "file:///etc/passwd", false, &PrivacyPolicyUrl, kDefaultPrivacyPolicyUrl},
        SettingCase{"privacy-url", "https://", false, &PrivacyPolicyUrl, kDefaultPrivacyPolicyUrl},
        // Control characters would break the lines a value is written into: refused.
        SettingCase{"privacy-url", "https://example.org/a\nhost VideoFail", false, &PrivacyPolicyUrl,
                    kDefaultPrivacyPolicyUrl},
        SettingCase{"privacy-url", "https://example.org/tab\t", false, &PrivacyPolicyUrl, kDefaultPrivacyPolicyUrl},
        SettingCase{"alert-class", "com/example/Al\rert", false, &AppAlertClassName, kDefaultAlertClass},
        SettingCase{"privacy-url", "https://example.org/q?a='b'&c=\"d\"\\e", true, &PrivacyPolicyUrl,
                    "https://example.org/q?a='b'&c=\"d\"\\e"},
        SettingCase{"no-such-setting", "x", false, &PrivacyPolicyUrl, kDefaultPrivacyPolicyUrl}),
    [](const auto& info) { return hdk_test::caseName(std::string(info.param.name) + " " + info.param.value); });

}  // namespace
}  // namespace apptest
