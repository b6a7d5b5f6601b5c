// App settings the host may override: where its Java classes live and which page the
// title screen's privacy button opens. The window host takes them from its command line,
// a Java host from system properties when it loads the library.
#pragma once

#include <string>
#include <string_view>

// Defaults, used when the host says nothing.
inline constexpr const char* kDefaultActivityClass = "com/hotdogkitchen/game/AppActivity";
inline constexpr const char* kDefaultAlertClass = "com/hotdogkitchen/game/NativeAlertHost";
// Our own address in the reserved .example domain until the real page is hosted.
inline constexpr const char* kDefaultPrivacyPolicyUrl = "https://hotdogkitchen.example/privacy-policy";

extern std::string AppActivityClassName;  // host class of "displayInterstitial" and "ShowRewardedVideo"
extern std::string AppAlertClassName;     // host class of "showNativeAlert"
extern std::string PrivacyPolicyUrl;      // opened by the title screen's privacy button

// The names setAppSetting understands, for a host that maps them onto its own options
// (the window host as --NAME VALUE, a Java host as the system property "hotdog.NAME").
inline constexpr const char* kAppSettingNames[] = {"activity-class", "alert-class", "privacy-url"};

// Overrides one setting by name. A class path may use dots or slashes ("a.b.C" and
// "a/b/C" name the same class); the privacy address must be http:// or https://.
// An unknown name or a bad value changes nothing, logs why and returns false.
bool setAppSetting(std::string_view name, std::string_view value);

// The value in force of a setting by name ("" for an unknown name).
std::string appSetting(std::string_view name);

// Puts every app setting back to its default (tests only).
void resetAppSettings();
