package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.hotdogkitchen.game.AppActivity;
import com.hotdogkitchen.game.GameLib;
import java.io.File;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Numbers and folders from the host that the game has no use for: each is refused with a
 * log line, and the game plays on as if the call had not been made. The host runs in a JVM
 * of its own (Probe), whose standard error is the game's log.
 */
class HostNumbersTest {
    @TempDir Path data;

    static final String LEVEL_SCREEN = "LevelScreen";

    @Test
    void refusedOneByOneWhileTheGamePlaysOn() throws Exception {
        Path err = data.resolve("stderr.txt");
        Process child = new ProcessBuilder(javaCommand(data.resolve("game")))
                            .redirectError(err.toFile())
                            .redirectInput(ProcessBuilder.Redirect.PIPE)
                            .start();
        String out = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int status = child.waitFor();
        String log = Files.readString(err, StandardCharsets.UTF_8);
        assertEquals(0, status, out + log);
        assertEquals(List.of("start(null, null) elsewhere false", "level screen after the touches",
                             "level chosen after the levels", "start(null, null) false", "start(data, null) false",
                             "start(\"\", assets) false", "start(/proc/self, assets) false",
                             "start(a file, assets) false",
                             "still LevelScreen one second later", "level 1 played: JScreen1"),
                     out.lines().toList(), log);
        for (String line : new String[] {
                 "jni: GameLib.touch: the point (nan, 382) is not a point of the screen; ignored",
                 "jni: GameLib.touch: the point (582, inf) is not a point of the screen; ignored",
                 "jni: GameLib.touch: the point (-inf, 382) is not a point of the screen; ignored",
                 "jni: GameLib.touch: pointer id -2147483648 is outside 0 to 31; ignored",
                 "jni: GameLib.touch: pointer id 2147483647 is outside 0 to 31; ignored",
                 "jni: GameLib.touch: pointer id 32 is outside 0 to 31; ignored",
                 "jni: GameLib.touch: unknown phase 7 (0 began, 1 moved, 2 ended, 3 cancelled); ignored",
                 "jni: GameLib.setLevel: the game has levels 1 to 3, not -2147483648; ignored",
                 "jni: GameLib.setLevel: the game has levels 1 to 3, not 0; ignored",
                 "jni: GameLib.setLevel: the game has levels 1 to 3, not 4; ignored",
                 "jni: GameLib.start: the data folder null cannot hold the settings (no folder given); refused",
                 "jni: GameLib.start: the asset folder null is not a folder; refused",
                 "jni: GameLib.start: the data folder \"\" cannot hold the settings (an empty path); refused",
                 "jni: GameLib.start: the data folder \"/proc/self\" cannot hold the settings (",
                 "/settings.json\" cannot hold the settings (",
             }) {
            assertTrue(log.contains(line), "no \"" + line + "\" in the log:\n" + log);
        }
        assertFalse(log.contains("WARNING"), log);  // -Xcheck:jni
        String settings = Files.readString(data.resolve("game").resolve("settings.json"), StandardCharsets.UTF_8);
        for (String key : new String[] {"VedioAd-", "VedioAd0", "VedioAd4"}) {
            assertFalse(settings.contains(key), key + " in\n" + settings);
        }
    }

    /** The same Java, library and assets as this JVM's; the probe's class path from where its classes came. */
    static List<String> javaCommand(Path game) throws URISyntaxException {
        List<String> classPath = new ArrayList<>();
        for (Class<?> c : new Class<?>[] {Probe.class, GameLib.class, Test.class}) {
            classPath.add(Path.of(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString());
        }
        return List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                       "-Dhotdog.library=" + System.getProperty("hotdog.library"),
                       "-Dhotdog.assets=" + Game.assets(), "-cp", String.join(File.pathSeparator, classPath),
                       Probe.class.getName(), game.toString());
    }

    /** The host: prints what it saw, one line per step. */
    public static final class Probe {
        public static void main(String[] args) throws Exception {
            Path data = Path.of(args[0]);
            // A start refused before any game runs leaves the game to whichever thread starts it.
            Thread other =
                new Thread(() -> System.out.println("start(null, null) elsewhere " + GameLib.start(null, null)));
            other.start();
            other.join();
            Game.start(data);
            Game.toTitle();
            Game.pressPlay();
            Game.seconds(11);  // the level selection, its first-showing demonstration over
            check(LEVEL_SCREEN);

            // Touches on level 1 that are no touches: none reaches the game, and finger 0's tap
            // below is the one that chooses the level.
            GameLib.touch(GameLib.TOUCH_BEGAN, 0, Float.NaN, 382);
            GameLib.touch(GameLib.TOUCH_BEGAN, 0, 582, Float.POSITIVE_INFINITY);
            GameLib.touch(GameLib.TOUCH_BEGAN, 0, Float.NEGATIVE_INFINITY, 382);
            GameLib.touch(GameLib.TOUCH_BEGAN, Integer.MIN_VALUE, 582, 382);
            GameLib.touch(GameLib.TOUCH_BEGAN, Integer.MAX_VALUE, 582, 382);
            GameLib.touch(GameLib.TOUCH_BEGAN, 32, 582, 382);
            GameLib.touch(7, 0, 582, 382);
            Game.seconds(0.5);
            check(LEVEL_SCREEN);
            System.out.println("level screen after the touches");

            // Only a level of the game is chosen; the video reward goes to that one.
            GameLib.setLevel(2);
            GameLib.setLevel(Integer.MIN_VALUE);
            GameLib.setLevel(0);
            GameLib.setLevel(4);
            AppActivity.VideoDone();
            Path file = data.resolve("settings.json");
            if (GameLib.settingsFileInt(file.toString(), "VedioAd2") == 1) {
                System.out.println("level chosen after the levels");
            }

            String assets = Game.assets();
            System.out.println("start(null, null) " + GameLib.start(null, null));
            System.out.println("start(data, null) " + GameLib.start(data.toString(), null));
            System.out.println("start(\"\", assets) " + GameLib.start("", assets));
            System.out.println("start(/proc/self, assets) " + GameLib.start("/proc/self", assets));
            System.out.println("start(a file, assets) " + GameLib.start(file.toString(), assets));
            double before = GameLib.time();
            Game.seconds(1);
            if (GameLib.time() - before > 0.99) {
                System.out.println("still " + GameLib.sceneName() + " one second later");
            }

            Game.tap(582, 382);
            Game.seconds(2.5);
            System.out.println("level 1 played: " + GameLib.sceneName());
            GameLib.stop();
        }

        static void check(String scene) {
            if (!scene.equals(GameLib.sceneName())) {
                throw new IllegalStateException("on " + GameLib.sceneName() + ", not " + scene);
            }
        }
    }
}
