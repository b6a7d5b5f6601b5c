// The host's native alert dialog ("showNativeAlert" of the host alert class) and the
// table of callbacks waiting for an alert to be dismissed.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

class NativeAlert {
public:
    NativeAlert() = delete;
    enum ButtonType : int { Negative = -1, Other = 0, Positive = 1 };
    using Callback = std::function<void(int tag, ButtonType button)>;

    // Shows the alert (the neutral text empty means no neutral button). A non-empty
    // callback is kept under the identifier the host returns, replacing any entry with
    // that identifier, and that identifier is returned. When the host has no such method,
    // or returns no identifier, nothing is kept and the result is empty.
    static std::string showWithCallback(const std::string& title, const std::string& message,
                                        const std::string& negative, const std::string& positive,
                                        const std::string& neutral, int tag, Callback callback);
    // The caller no longer waits for that alert (it is going away): the answer, when it
    // comes, finds no entry and changes nothing.
    static void forget(const std::string& id) { callbacks_.erase(id); }
    // The host closed an alert: index -1 is the positive button (sets isPopupTap), -2 the
    // negative one (clears it), anything else another way out (leaves it). Calls and
    // forgets that alert's callback; an identifier not in the table does nothing.
    static void alertDidDismiss(const std::string& id, int index);

    // No alert is waited for any more (a new start of the game).
    static void forgetAll() { callbacks_.clear(); }

private:
    static std::unordered_map<std::string, std::pair<int, Callback>> callbacks_;
};
