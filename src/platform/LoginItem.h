#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vemo {

// Starting this program at login. Registering and unregistering either succeed or fail with a
// readable description of what went wrong.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Nothing on success, else the failure's description.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;

    // The process-wide login item: this program's autostart entry unless a test installed
    // another one.
    static LoginItem& current();
    // Installs `item` (not owned); nullptr restores the autostart entry.
    static void install(LoginItem* item);
};

// The XDG autostart entry "vemo.desktop" in $XDG_CONFIG_HOME/autostart/ (~/.config/autostart/
// when unset), which desktop sessions run at login. Registering writes it atomically, so a
// session never reads half an entry, and private to the user (mode 0600, a folder it makes
// 0700); unregistering removes it, and succeeds when it is already gone.
class AutostartLoginItem final : public LoginItem {
public:
    // `program` is the executable the entry starts; empty: this process's executable.
    explicit AutostartLoginItem(QString program = {});

    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    // Where the entry lives, read afresh from the environment.
    static QString entryPath();
    // The entry's text for `program`. The path is quoted and escaped as desktop entries
    // require, so that no character of it can add an argument or a field code.
    static QByteArray entryText(const QString& program);

private:
    QString program() const;

    QString m_program;
};

} // namespace vemo
