/*
 * Holds three text settings as global strings that start from built-in defaults and can be
 * replaced, read or reset by name. A new value is first checked for control characters, then by
 * the rule for its setting, and is stored only if it passes. A refused value is logged and leaves
 * the old one in place.
 */
#include "app/AppConfig.hpp"

#include <algorithm>

#include <e2d/base.hpp>

std::string AppActivityClassName = kDefaultActivityClass;
std::string AppAlertClassName = kDefaultAlertClass;
std::string PrivacyPolicyUrl = kDefaultPrivacyPolicyUrl;

namespace {

// Accepts dots or slashes, so a.b.Name is stored as a/b/Name. Only an empty value or a separator
// at either end is refused.
bool setClassPath(std::string& into, std::string_view name, std::string_view value) {
    if (value.empty() || value.front() == '.' || value.front() == '/' || value.back() == '.' || value.back() == '/') {
        e2d::logf("app settings: %.*s needs a class path such as a/b/Name, not \"%.*s\"", int(name.size()), name.data(),
                  int(value.size()), value.data());
        return false;
    }
    // JNI looks classes up by their internal name, with slashes.
    std::string path(value);
    std::replace(path.begin(), path.end(), '.', '/');
    into = std::move(path);
    return true;
}

bool isWebAddress(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
    return false;
}

// A line break or another control character is never part of a class path or an address,
// and would break the lines a value is written into (logs, a recording's header).
bool hasControlCharacters(std::string_view name, std::string_view value) {
    const auto at = std::find_if(value.begin(), value.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the
        // cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
    if (at == value.end()) return false;
    e2d::logf(
        "app settings: %.*s must not hold control characters (a line break, a tab, ...); found 0x%02x at "
        "character %d",
        int(name.size()), name.data(), unsigned(static_cast<unsigned char>(*at)), int(at - value.begin()) + 1);
    return true;
}

}  // namespace

bool setAppSetting(std::string_view name, std::string_view value) {
    // Runs before the name is looked at, so it covers each setting alike.
    if (hasControlCharacters(name, value)) return false;
    if (name == "activity-class") return setClassPath(AppActivityClassName, name, value);
    if (name == "alert-class") return setClassPath(AppAlertClassName, name, value);
    if (name == "privacy-url") {
        if (!isWebAddress(value)) {
            e2d::logf("app settings: privacy-url must start with http:// or https://, not \"%.*s\"", int(value.size()),
                      value.data());
            return false;
        }
        PrivacyPolicyUrl = value;
        return true;
    }
    e2d::logf("app settings: unknown setting \"%.*s\"", int(name.size()), name.data());
    return false;
}

// An unknown name gives an empty string and, unlike in setAppSetting(), no log line.
std::string appSetting(std::string_view name) {
    if (name == "activity-class") return AppActivityClassName;
    if (name == "alert-class") return AppAlertClassName;
    if (name == "privacy-url") return PrivacyPolicyUrl;
    return "";
}

void resetAppSettings() {
    AppActivityClassName = kDefaultActivityClass;
    AppAlertClassName = kDefaultAlertClass;
    PrivacyPolicyUrl = kDefaultPrivacyPolicyUrl;
}
