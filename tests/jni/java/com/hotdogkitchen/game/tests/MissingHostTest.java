package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.hotdogkitchen.game.BareActivity;
import com.hotdogkitchen.game.GameLib;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A host whose activity class has none of the methods the game calls and whose alert class
 * does not exist (set through the hotdog.activity-class and hotdog.alert-class properties).
 */
class MissingHostTest {
    @TempDir Path data;

    @Test
    void everyMissingHostMethodIsSkipped() {
        Game.start(data);
        Game.toTitle();
        GameLib.backKey();  // no alert class: no dialog
        Game.seconds(0.1);
        assertFalse(GameLib.hasEnded());
        BareActivity.VideoFail();  // no message box method: only logged
        Game.pressPlay();
        Game.seconds(6);  // no interstitial method: the loading screen goes on all the same
        assertEquals("LevelScreen", GameLib.sceneName());
        GameLib.stop();
    }
}
