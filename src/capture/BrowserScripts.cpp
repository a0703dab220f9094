#include "capture/BrowserScripts.h"

#include <QStringList>

namespace vemo {

namespace {

constexpr const BrowserStatement* statements[] = {
    &frontWindowNameStatement, &activeTabTitleStatement, &activeTabUrlStatement,
    &currentTabTitleStatement, &currentTabUrlStatement,
};

const QString tellPrefix = QStringLiteral("    tell application \"");
const QString statementIndent = QStringLiteral("        ");
const QString endTell = QStringLiteral("    end tell");
const QString returnPrefix = QStringLiteral("    return ");

// The name as the body of a double-quoted script string.
QString quotedBody(const QString& name)
{
    QString body;
    body.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c == u'\\' || c == u'"')
            body += u'\\';
        body += c;
    }
    return body;
}

// The body of a double-quoted script string, or nothing when it is not one.
std::optional<QString> unquotedBody(QStringView body)
{
    QString text;
    text.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'"')
            return std::nullopt;
        if (c == u'\\') {
            if (i + 1 == body.size() || (body[i + 1] != u'\\' && body[i + 1] != u'"'))
                return std::nullopt;
            ++i;
        }
        text += body[i];
    }
    return text;
}

} // namespace

QString browserScriptSource(const QString& applicationName, const BrowserStatement& statement)
{
    return tellPrefix + quotedBody(applicationName) + QStringLiteral("\"\n") + statementIndent
           + QLatin1String(statement.text) + u'\n' + endTell + u'\n' + returnPrefix + QLatin1String(statement.variable);
}

std::optional<BrowserScript> parseBrowserScript(const QString& source)
{
    const QStringList lines = source.split(u'\n');
    if (lines.size() != 4)
        return std::nullopt;

    const QString& tell = lines[0];
    if (!tell.startsWith(tellPrefix) || !tell.endsWith(u'"') || tell.size() < tellPrefix.size() + 1)
        return std::nullopt;
    const std::optional<QString> name =
        unquotedBody(QStringView(tell).mid(tellPrefix.size(), tell.size() - tellPrefix.size() - 1));
    if (!name)
        return std::nullopt;
    if (lines[2] != endTell)
        return std::nullopt;

    for (const BrowserStatement* statement : statements) {
        if (lines[1] == statementIndent + QLatin1String(statement->text)
            && lines[3] == returnPrefix + QLatin1String(statement->variable))
            return BrowserScript{*name, statement->question};
    }
    return std::nullopt;
}

} // namespace vemo
