package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.hotdogkitchen.game.AppActivity;
import com.hotdogkitchen.game.GameLib;
import com.hotdogkitchen.game.NativeAlertHost;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** A host that stops or restarts the game from inside a call, or from a thread of its own. */
class HostActsOnTheGameTest {
    @TempDir Path data;

    @AfterEach
    void stop() {
        AppActivity.onInterstitial = null;
        NativeAlertHost.onAlert = null;
        GameLib.stop();
    }

    /**
     * Title screen, then play (a frame calls displayInterstitial) or back (the key calls
     * showNativeAlert), where the host stops or restarts the game. Each case runs in a JVM
     * of its own, as the game's process globals expect.
     */
    void actInsideAHostCall(boolean duringFrame, boolean restart) {
        Game.start(data);
        Game.toTitle();
        AtomicBoolean started = new AtomicBoolean();
        String before = duringFrame ? "LoadingScreen" : "MainScreen";
        Runnable act = () -> {
            if (restart) started.set(GameLib.start(data.toString(), Game.assets()));
            else GameLib.stop();
            // The game still stands until the call returns: the host may look at it.
            calledBack.add(GameLib.sceneName());
        };
        if (duringFrame) {
            AppActivity.onInterstitial = act;
            Game.pressPlay();
            Game.seconds(6);
        } else {
            NativeAlertHost.onAlert = act;
            GameLib.backKey();
        }
        assertEquals(List.of(before), calledBack);
        if (restart) {
            assertTrue(started.get());
            assertEquals(0.0, GameLib.time(), "a new game, not yet advanced");
            Game.seconds(0.5);
            assertEquals("LoadingScreen", GameLib.sceneName());
        } else {
            assertEquals("", GameLib.sceneName());
            assertEquals(0.0, GameLib.time());
            Game.seconds(1);  // harmless without a game
        }
    }

    final List<String> calledBack = new ArrayList<>();

    @Test
    void stopInsideAFrame() { actInsideAHostCall(true, false); }

    @Test
    void startInsideAFrame() { actInsideAHostCall(true, true); }

    @Test
    void stopInsideAKeyDispatch() { actInsideAHostCall(false, false); }

    @Test
    void startInsideAKeyDispatch() { actInsideAHostCall(false, true); }

    @Test
    void startFromAnotherThreadIsRefusedAndTheGameGoesOn() throws InterruptedException {
        Game.start(data);
        Game.seconds(1);
        AtomicBoolean accepted = new AtomicBoolean(true);
        Thread other = new Thread(() -> accepted.set(GameLib.start(data.toString(), Game.assets())));
        other.start();
        other.join();
        assertFalse(accepted.get());
        // Still the first game, on this thread: it advances, plays on and stops.
        Game.seconds(1);
        assertEquals(2.0, GameLib.time(), 1e-9);
        Game.seconds(1.5);
        assertEquals("MainScreen", GameLib.sceneName());
    }
}
