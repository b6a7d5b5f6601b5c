// Both directions of the border with the host: the ad and alert facades calling out, and
// the native callbacks coming in.
#include "app/HostBridge.hpp"

#include <e2d/director.hpp>

#include "app/AppConfig.hpp"
#include "app/CommonClass.hpp"
#include "app/GameState.hpp"
#include "app/NativeAlert.hpp"

using e2d::director;

namespace {

constexpr const char* kShowAlertDescriptor =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr float kBannerRatio = 0.85f;  // the window is always landscape

// A host callback may come before the host has started the engine; it is then dropped.
bool engineRunning(const char* callback) {
    if (e2d::Director::exists()) return true;
    e2d::logf("host bridge: %s before the engine started; ignored", callback);
    return false;
}

}  // namespace

// ---- CommonClass -------------------------------------------------------------------------

void CommonClass::FullAd() { director().host().callStatic(AppActivityClassName, "displayInterstitial", "()V", {}); }

void CommonClass::VideoAd() { director().host().callStatic(AppActivityClassName, "ShowRewardedVideo", "()V", {}); }

void CommonClass::scaleMyView() {
    e2d::Scene* scene = director().runningScene();
    if (!scene) return;
    director().settings().setFloat("AdScaleRatio", kBannerRatio);
    director().settings().flush();
    // Only the scene on screen now makes room; the next scenes come at full height.
    scene->setScaleY(kBannerRatio);
}

// ---- NativeAlert -------------------------------------------------------------------------

std::unordered_map<std::string, std::pair<int, NativeAlert::Callback>> NativeAlert::callbacks_;

void NativeAlert::showWithCallback(const std::string& title, const std::string& message, const std::string& negative,
                                   const std::string& positive, const std::string& neutral, int tag,
                                   Callback callback) {
    auto id = director().host().callStatic(AppAlertClassName, "showNativeAlert", kShowAlertDescriptor,
                                           {title, message, negative, positive, neutral});
    if (!id) return;  // no alert host: no dialog, nothing to wait for
    // Without an identifier the dismissal could never be matched, so it is not kept.
    if (!callback || id->empty()) return;
    callbacks_.insert_or_assign(*id, std::make_pair(tag, std::move(callback)));
}

void NativeAlert::alertDidDismiss(const std::string& id, int index) {
    auto it = callbacks_.find(id);
    if (it == callbacks_.end()) return;  // never shown, or already dismissed
    auto [tag, callback] = std::move(it->second);
    // Forgotten before the call, so a callback that shows a new alert under the same
    // identifier keeps it.
    callbacks_.erase(it);
    ButtonType button = Other;
    if (index == -1) {
        button = Positive;
        isPopupTap = true;
    } else if (index == -2) {
        button = Negative;
        isPopupTap = false;
    }
    callback(tag, button);
}

// ---- native callbacks --------------------------------------------------------------------

void VideoDone() {
    if (!engineRunning("VideoDone")) return;
    e2d::logf("videoaddone %d", WhichLevel);
    director().settings().setInt(videoAdKey(WhichLevel), 1);
    director().settings().flush();
}

void VideoFail() {
    if (!engineRunning("VideoFail")) return;
    director().messageBox("", "Video Ads not available!");
}

void Resume() {
    if (engineRunning("Resume")) director().resume();
}

void Pause() {
    if (engineRunning("Pause")) director().pause();
}

void ScaleMyView(bool flag) {
    if (!flag || !engineRunning("ScaleMyView")) return;
    director().settings().setBool("isAdLoaded", true);
    CommonClass::scaleMyView();
}

void alertDidDismiss(const std::string& id, int index) { NativeAlert::alertDidDismiss(id, index); }
