package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.hotdogkitchen.game.AppActivity;
import com.hotdogkitchen.game.GameLib;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Title screen, play: the loading screen asks the host activity for an interstitial. */
class InterstitialTest {
    @TempDir Path data;

    @Test
    void playAsksForAnInterstitialAndAThrowingHostIsSurvived() {
        AppActivity.interstitialThrows = true;
        Game.start(data);
        Game.toTitle();
        Game.pressPlay();
        Game.seconds(6);
        assertEquals(List.of("displayInterstitial"), AppActivity.calls);
        // The host's exception was cleared: the game went on to the level selection.
        assertEquals("LevelScreen", GameLib.sceneName());
        GameLib.stop();
    }
}
