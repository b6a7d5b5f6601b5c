package com.hotdogkitchen.game;

/** A host activity with none of the methods the game calls and only one of its callbacks. */
public final class BareActivity {
    private BareActivity() {}

    public static native void VideoFail();
}
