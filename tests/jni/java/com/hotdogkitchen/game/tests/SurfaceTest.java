package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;

import com.hotdogkitchen.game.GameLib;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The host's GL surface lost and created again, as a GLSurfaceView does when its activity
 * goes to the background and comes back: the game plays on and draws the same pictures.
 */
class SurfaceTest {
    static final int W = 1136, H = 640;

    @TempDir Path dir;

    /** What the window shows at the title, in the loading screen's fade and on the level selection. */
    List<byte[]> play(String name, boolean lose) throws IOException {
        Path data = dir.resolve(name), shots = dir.resolve(name + "-shots");
        Files.createDirectories(shots);
        assertNull(TestSurface.open(W, H));
        Game.start(data);
        GameLib.surfaceCreated(W, H);
        List<byte[]> pictures = new ArrayList<>();
        // The title; the play button's tap; the fade to the loading screen; the level selection.
        double[] lostAt = {3.5, 12.5, 13.4};
        double[] shotAt = {4.0, 13.5, 17.0};
        double now = 0;
        for (int i = 0; i < lostAt.length; ++i) {
            Game.seconds(lostAt[i] - now);
            if (lose) {
                GameLib.surfaceLost();
                TestSurface.close();
                Game.seconds(0.1);
                assertNull(TestSurface.open(W, H));
                GameLib.surfaceCreated(W, H);
            } else {
                Game.seconds(0.1);
            }
            if (i == 1) Game.tap(514, 213);  // play
            Game.seconds(shotAt[i] - lostAt[i] - 0.1);
            now = shotAt[i];
            Path shot = shots.resolve(i + ".png");
            assertNull(TestSurface.writePng(shot.toString()));
            pictures.add(Files.readAllBytes(shot));
        }
        assertEquals("LevelScreen", GameLib.sceneName());
        GameLib.stop();
        TestSurface.close();
        return pictures;
    }

    @Test
    void aLostSurfaceComesBackShowingWhatItWould() throws IOException {
        List<byte[]> plain = play("plain", false), lost = play("lost", true);
        assertFalse(Arrays.equals(plain.get(0), plain.get(2)), "the title and the level selection look alike");
        for (int i = 0; i < plain.size(); ++i) assertArrayEquals(plain.get(i), lost.get(i), "picture " + i);
    }
}
