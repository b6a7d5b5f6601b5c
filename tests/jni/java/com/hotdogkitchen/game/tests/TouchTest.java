package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.hotdogkitchen.game.GameLib;
import java.nio.file.Path;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Touches from the host carry their pointer id: two fingers are two touches. */
class TouchTest {
    @TempDir Path data;

    @AfterEach
    void stop() { GameLib.stop(); }

    @Test
    void aSecondFingerDoesNotEndTheFirstOnesPress() {
        Game.start(data);
        Game.toTitle();
        Game.pressPlay();
        Game.seconds(6);
        assertEquals("LevelScreen", GameLib.sceneName());
        Game.seconds(5);  // the strip's first-showing demonstration is over: level 1 in view
        GameLib.touch(GameLib.TOUCH_BEGAN, 0, 582, 382);  // finger 0 presses level 1
        GameLib.touch(GameLib.TOUCH_BEGAN, 1, 1000, 100);  // finger 1 touches beside it
        GameLib.touch(GameLib.TOUCH_ENDED, 1, 1000, 100);
        GameLib.touch(GameLib.TOUCH_ENDED, 0, 582, 382);  // the press is a tap
        Game.seconds(2.5);
        assertEquals("JScreen1", GameLib.sceneName());
    }
}
