package com.hotdogkitchen.game;

import java.util.ArrayList;
import java.util.List;

/** A host activity for tests: records what the game asks of it; ads never really show. */
public final class AppActivity {
    /** The host methods the game called, in order ("displayInterstitial", "showMessageBox|title|text", ...). */
    public static final List<String> calls = new ArrayList<>();
    /** Makes displayInterstitial fail the way a broken ad SDK would. */
    public static boolean interstitialThrows = false;
    /** Runs inside displayInterstitial, as a host that acts on the game from there would. */
    public static Runnable onInterstitial = null;

    private AppActivity() {}

    public static void displayInterstitial() {
        calls.add("displayInterstitial");
        if (onInterstitial != null) onInterstitial.run();
        if (interstitialThrows) throw new IllegalStateException("no interstitial loaded");
    }

    public static void ShowRewardedVideo() { calls.add("ShowRewardedVideo"); }

    public static void showMessageBox(String title, String text) { calls.add("showMessageBox|" + title + "|" + text); }

    public static void openUrl(String url) { calls.add("openUrl|" + url); }

    public static native void VideoDone();

    public static native void VideoFail();

    public static native void Resume();

    public static native void Pause();

    public static native void ScaleMyView(boolean loaded);
}
