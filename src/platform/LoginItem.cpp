#include "platform/LoginItem.h"

#include "model/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vemo {

namespace {

LoginItem*& installedItem()
{
    static LoginItem* item = nullptr;
    return item;
}

// One argument of an Exec line: in double quotes, with the characters that are special
// inside quotes escaped, and "%" doubled so that it is no field code.
QString quotedExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// The escapes of a desktop entry's string values, applied to the whole value after the
// quoting above.
QString escapedValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

LoginItem& LoginItem::current()
{
    static AutostartLoginItem autostart;
    LoginItem* item = installedItem();
    return item ? *item : autostart;
}

void LoginItem::install(LoginItem* item) { installedItem() = item; }

AutostartLoginItem::AutostartLoginItem(QString program) : m_program(std::move(program)) {}

QString AutostartLoginItem::program() const
{
    return m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
}

QString AutostartLoginItem::entryPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/vemo.desktop"));
}

QByteArray AutostartLoginItem::entryText(const QString& program)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Vemo\n"
                                        "Exec=")
                         + escapedValue(quotedExecArgument(program))
                         + QStringLiteral("\n"
                                          "Terminal=false\n"
                                          "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

std::optional<QString> AutostartLoginItem::registerItem()
{
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolders(folder))
        return QStringLiteral("Could not register the login item: cannot create the folder %1").arg(folder);
    const QString executable = program();
    if (executable.isEmpty())
        return QStringLiteral("Could not register the login item: the program's path is unknown");
    QSaveFile file(path);
    // Whoever may change the entry chooses what runs as this user at the next login.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("Could not register the login item: %1: %2").arg(path, file.errorString());
    const QByteArray text = entryText(executable);
    if (file.write(text) != text.size() || !file.commit())
        return QStringLiteral("Could not register the login item: %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

std::optional<QString> AutostartLoginItem::unregisterItem()
{
    const QString path = entryPath();
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return QStringLiteral("Could not unregister the login item: %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace vemo
