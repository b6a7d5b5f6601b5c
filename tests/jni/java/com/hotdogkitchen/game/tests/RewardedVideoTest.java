package com.hotdogkitchen.game.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.hotdogkitchen.game.AppActivity;
import com.hotdogkitchen.game.GameLib;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The start sequence and the rewarded-video callbacks, seen through the settings file on disk. */
class RewardedVideoTest {
    @TempDir Path data;

    @AfterEach
    void stop() {
        GameLib.stop();
        AppActivity.calls.clear();
    }

    int onDisk(String key) { return GameLib.settingsFileInt(data.resolve("settings.json").toString(), key); }

    @Test
    void callbacksBeforeTheGameStartsAreHarmless() throws ClassNotFoundException {
        Class.forName("com.hotdogkitchen.game.GameLib");  // loads the library and its callbacks
        AppActivity.ScaleMyView(true);
        AppActivity.VideoDone();
        AppActivity.Pause();
        AppActivity.Resume();
        Game.start(data);
        Game.seconds(0.5);
        assertEquals("LoadingScreen", GameLib.sceneName());
    }

    @Test
    void firstLaunchUnlocksEveryLevel() {
        Game.start(data);
        for (String key : new String[] {"VedioAd1", "VedioAd2", "VedioAd3"}) assertEquals(1, onDisk(key), key);
        assertEquals(0, onDisk("PosterNo"));
    }

    @Test
    void aDataFolderNamedOutsideTheBasicPlaneIsThatFolder() {
        Path folder = data.resolve("kitchen \uD83C\uDF2D");  // a hot dog, two UTF-16 halves
        assertEquals(true, GameLib.start(folder.toString(), Game.assets()));
        assertTrue(Files.isRegularFile(folder.resolve("settings.json")));
        assertEquals(1, GameLib.settingsFileInt(folder.resolve("settings.json").toString(), "VedioAd1"));
    }

    /** A later launch whose level 2 is still locked (the host shares this file). */
    void startWithLevel2Locked() throws IOException {
        Files.writeString(data.resolve("settings.json"),
                          "{\n\"Fisttime\": {\"type\": \"bool\", \"value\": true},\n"
                              + "\"VedioAd2\": {\"type\": \"int\", \"value\": 0}\n}\n",
                          StandardCharsets.UTF_8);
        Game.start(data);
    }

    @Test
    void videoDoneUnlocksTheChosenLevelOnDisk() throws IOException {
        startWithLevel2Locked();
        assertEquals(0, onDisk("VedioAd2"));
        GameLib.setLevel(2);
        AppActivity.VideoDone();
        assertEquals(1, onDisk("VedioAd2"));
        assertEquals(0, onDisk("VedioAd3"), "only the chosen level");
    }

    @Test
    void callsFromAnotherThreadAreRefused() throws IOException, InterruptedException {
        startWithLevel2Locked();
        GameLib.setLevel(2);
        Thread other = new Thread(() -> {
            AppActivity.VideoDone();
            GameLib.advanceFrames(60);
        });
        other.start();
        other.join();
        assertEquals(0.0, GameLib.time());
        assertEquals(0, onDisk("VedioAd2"));
    }

    @Test
    void readingTheFileForTheHostChangesNoFile() throws IOException {
        String cutShort = "{\"VedioAd2\": {\"type\": \"int\", \"va";
        Files.writeString(data.resolve("settings.json"), cutShort, StandardCharsets.UTF_8);
        Files.writeString(data.resolve("settings.json.tmp"), "{}", StandardCharsets.UTF_8);
        assertEquals(0, onDisk("VedioAd2"));
        try (Stream<Path> files = Files.list(data)) {
            assertEquals(List.of("settings.json", "settings.json.tmp"),
                         files.map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList()));
        }
        assertEquals(cutShort, Files.readString(data.resolve("settings.json"), StandardCharsets.UTF_8));
    }

    @Test
    void videoFailShowsTheHostsMessageBox() {
        Game.start(data);
        AppActivity.VideoFail();
        assertTrue(AppActivity.calls.contains("showMessageBox||Video Ads not available!"), AppActivity.calls::toString);
    }
}
