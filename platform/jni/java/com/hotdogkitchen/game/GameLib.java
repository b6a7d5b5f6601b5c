package com.hotdogkitchen.game;

/**
 * The game library as a Java host sees it. Loading this class loads the native library
 * (the absolute path in the system property "hotdog.library", else "hotdog_jni" from the
 * library path), which registers the host callbacks on the host's activity and alert
 * classes. Those class paths, and the privacy-policy address, may be set beforehand with
 * the system properties "hotdog.activity-class", "hotdog.alert-class" and
 * "hotdog.privacy-url".
 *
 * Everything runs on the calling thread, which must be the one thread that drives the
 * game and delivers the host callbacks.
 */
public final class GameLib {
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    static {
        String path = System.getProperty("hotdog.library");
        if (path != null && !path.isEmpty()) {
            System.load(path);
        } else {
            System.loadLibrary("hotdog_jni");
        }
    }

    private GameLib() {}

    /**
     * Starts the game without a display: the settings store in dataDir ("settings.json"; the
     * folder is made when missing), pictures and the rest from assetDir, no sound and no
     * drawing. Runs the start sequence; the first scene is then on. Starting again replaces
     * the running game with a new one; asked for inside a host method the game called, that
     * happens once the call has returned to the game. The thread that starts the game is the
     * game's: a start from any other thread while it runs is refused (false). So is a data
     * folder that cannot hold the settings (null, empty, or one no file can be written in)
     * and an asset folder that is not a folder: the running game, if any, plays on.
     */
    public static native boolean start(String dataDir, String assetDir);

    /**
     * Ends the running game and frees it; asked for inside a host method the game called,
     * once that call has returned to the game.
     */
    public static native void stop();

    /** Advances the game by n frames of 1/60 s (stopping early if the game ended itself). */
    public static native void advanceFrames(int n);

    /**
     * Finger `pointerId` (the pointer id of the phone's motion event, 0 to 31, so that
     * several fingers are several touches) at (x, y) in design points (1136 x 640, origin
     * bottom left). An unknown phase, another pointer id or a point that is not finite is
     * ignored (with a log line).
     */
    public static native void touch(int phase, int pointerId, float x, float y);

    public static native void backKey();

    public static native void background();

    public static native void foreground();

    /** Class of the screen on show ("LoadingScreen", "MainScreen", ...), "" before any. */
    public static native String sceneName();

    /** Whether the game ended itself (the exit dialog answered with its positive button). */
    public static native boolean hasEnded();

    /** Simulated seconds since start. */
    public static native double time();

    /**
     * Test hosts only: the level being played, as if the player had chosen it; a number that
     * is not one of the game's levels (1 to 3) is ignored (with a log line).
     */
    public static native void setLevel(int level);

    /**
     * Reads an int from a settings file on disk, as the next start would, changing no file;
     * 0 when missing.
     */
    public static native int settingsFileInt(String path, String key);
}
