package com.hotdogkitchen.game.tests;

/**
 * The GL surface a phone's GLSurfaceView would give the game: a headless EGL context made
 * current on the calling thread (the library in the system property "hotdog.test-surface").
 */
final class TestSurface {
    static {
        System.load(System.getProperty("hotdog.test-surface"));
    }

    private TestSurface() {}

    /** Makes a new context with a window of width x height pixels; null, or why not. */
    static native String open(int width, int height);

    /** Destroys the context with everything in it. */
    static native void close();

    /** Writes the window as a PNG; null, or why not. */
    static native String writePng(String path);
}
