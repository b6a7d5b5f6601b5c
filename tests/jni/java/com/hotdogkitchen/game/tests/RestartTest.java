package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.hotdogkitchen.game.GameLib;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** GameLib.start again in the same process, as an activity made anew: a later launch. */
class RestartTest {
    @TempDir Path data;

    @Test
    void startingAgainAfterTheLevelSelectionOpensTheTitle() {
        Game.start(data);
        Game.toTitle();
        Game.pressPlay();
        Game.seconds(6);
        assertEquals("LevelScreen", GameLib.sceneName());
        Game.start(data);
        assertEquals("LoadingScreen", GameLib.sceneName());
        Game.seconds(3.5);
        assertEquals("MainScreen", GameLib.sceneName());
        // A later launch: the level selection remembers it was shown, so no demonstration.
        Game.seconds(9);
        Game.pressPlay();
        Game.seconds(5);
        assertEquals("LevelScreen", GameLib.sceneName());
        GameLib.stop();
    }
}
