package com.hotdogkitchen.game;

import java.util.ArrayList;
import java.util.List;

/** A host alert class for tests: records every alert and names them "java-alert-N". */
public final class NativeAlertHost {
    /** The five texts of each alert shown, in the order the game passed them. */
    public static final List<List<String>> shown = new ArrayList<>();
    /** Makes the next alert come back without an identifier, as a broken host might. */
    public static boolean answerNull = false;
    /** Runs inside showNativeAlert, as a host that acts on the game from there would. */
    public static Runnable onAlert = null;

    private NativeAlertHost() {}

    public static String showNativeAlert(String title, String message, String negative, String positive,
                                         String neutral) {
        shown.add(List.of(title, message, negative, positive, neutral));
        if (onAlert != null) onAlert.run();
        if (answerNull) {
            answerNull = false;
            return null;
        }
        return "java-alert-" + shown.size();
    }

    public static native void alertDidDismiss(String id, int index);
}
