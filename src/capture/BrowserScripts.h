#pragma once

#include <QString>

#include <optional>

namespace vemo {

// What a browser script asks, read from its text.
struct BrowserScript {
    enum class Question {
        FrontWindowName, // "the name of the front window"
        TabTitle,        // the name of the active (or current) tab of the front window
        TabUrl,          // the URL of the active (or current) tab of the front window
    };
    QString applicationName;
    Question question = Question::FrontWindowName;
};

// One statement of the scripts the sampler sends: its text, the variable it sets and what it asks.
struct BrowserStatement {
    const char* text;
    const char* variable;
    BrowserScript::Question question;
};

// "current tab" is how some browsers call the active one.
inline constexpr BrowserStatement frontWindowNameStatement{"set appTitle to get the name of the front window",
                                                           "appTitle", BrowserScript::Question::FrontWindowName};
inline constexpr BrowserStatement activeTabTitleStatement{
    "set appTitle to the name of the active tab of the front window", "appTitle", BrowserScript::Question::TabTitle};
inline constexpr BrowserStatement activeTabUrlStatement{"set appURL to the URL of the active tab of the front window",
                                                        "appURL", BrowserScript::Question::TabUrl};
inline constexpr BrowserStatement currentTabTitleStatement{
    "set appTitle to the name of the current tab of the front window", "appTitle", BrowserScript::Question::TabTitle};
inline constexpr BrowserStatement currentTabUrlStatement{"set appURL to the URL of the current tab of the front window",
                                                         "appURL", BrowserScript::Question::TabUrl};

// The four-line script that runs `statement` in the application named `applicationName`: a
// `tell application "..."` line (the name with \ and " escaped by a backslash), the statement,
// `end tell` and the return of the statement's variable.
QString browserScriptSource(const QString& applicationName, const BrowserStatement& statement);

// Reads a script that browserScriptSource builds: the application's name and the question from
// its statement and returned variable. Any other text: nothing.
std::optional<BrowserScript> parseBrowserScript(const QString& source);

} // namespace vemo
