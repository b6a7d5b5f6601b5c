package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.hotdogkitchen.game.GameLib;
import java.nio.file.Path;

/** Starting and driving the game the way the tests need it. */
final class Game {
    static final int FPS = 60;

    private Game() {}

    static String assets() { return System.getProperty("hotdog.assets"); }

    static void start(Path dataDir) {
        assertEquals(true, GameLib.start(dataDir.toString(), assets()));
    }

    static void seconds(double s) { GameLib.advanceFrames((int) Math.round(s * FPS)); }

    static void tap(float x, float y) {
        GameLib.touch(GameLib.TOUCH_BEGAN, 0, x, y);
        GameLib.touch(GameLib.TOUCH_ENDED, 0, x, y);
    }

    /** From start to the title screen with its play button raised. */
    static void toTitle() {
        seconds(3.5);
        assertEquals("MainScreen", GameLib.sceneName());
        seconds(9);
    }

    /** Title screen, play: the loading screen that leads to the level selection. */
    static void pressPlay() {
        tap(514, 213);
        seconds(1.1);
    }
}
