// The host's advertising, reached through its activity class. Static operations only.
#pragma once

class CommonClass {
public:
    CommonClass() = delete;
    // Asks the host for an interstitial ("displayInterstitial"); does not wait for it.
    static void FullAd();
    // Asks the host for a rewarded video ("ShowRewardedVideo"); the host answers later
    // through VideoDone or VideoFail.
    static void VideoAd();
    // Makes room for a loaded banner: squeezes the running scene vertically to 0.85 and
    // saves the ratio under "AdScaleRatio". Does nothing when no scene runs.
    static void scaleMyView();
};
