package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.hotdogkitchen.game.GameLib;
import com.hotdogkitchen.game.NativeAlertHost;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The title screen's exit dialog through the host alert class. */
class TitleScreenAlertTest {
    static final List<String> EXIT_DIALOG = List.of("Alert", "Are you sure you want exit?", "NO", "YES", "");

    @TempDir Path data;

    @Test
    void exitDialogAnsweredThroughTheHost() {
        Game.start(data);
        Game.toTitle();

        // A host that gives the alert no identifier: nothing can answer it.
        NativeAlertHost.answerNull = true;
        GameLib.backKey();
        assertEquals(List.of(EXIT_DIALOG), NativeAlertHost.shown);
        NativeAlertHost.alertDidDismiss(null, -1);
        NativeAlertHost.alertDidDismiss("", -1);
        Game.seconds(0.1);
        assertFalse(GameLib.hasEnded());

        GameLib.backKey();
        assertEquals(List.of(EXIT_DIALOG, EXIT_DIALOG), NativeAlertHost.shown);
        // Answers the game cannot match change nothing.
        NativeAlertHost.alertDidDismiss(null, -1);
        NativeAlertHost.alertDidDismiss("no-such-alert", -1);
        Game.seconds(0.1);
        assertFalse(GameLib.hasEnded());

        NativeAlertHost.alertDidDismiss("java-alert-2", -2);  // NO: stay
        NativeAlertHost.alertDidDismiss("java-alert-2", -1);  // already answered
        Game.seconds(0.1);
        assertFalse(GameLib.hasEnded());
        assertEquals("MainScreen", GameLib.sceneName());

        GameLib.backKey();
        assertEquals(3, NativeAlertHost.shown.size());
        NativeAlertHost.alertDidDismiss("java-alert-3", -1);  // YES: the game ends
        assertTrue(GameLib.hasEnded());
        GameLib.stop();
    }
}
