#include "platform/AtspiScriptRunner.h"

#include "model/CanonicalText.h"
#include "model/Output.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

namespace vemo {

namespace {

using namespace std::chrono_literals;

// A browser that does not answer within these costs one tick its sample, nothing more.
constexpr auto callTimeout = 250ms;
constexpr auto runBudget = 750ms;
// Chromium's window holds a few hundred objects above its page; the page's own are never walked.
constexpr int maxDepth = 32;
constexpr int maxNodes = 800;
constexpr int maxChildren = 512;
constexpr int maxApplications = 256;
// A process's status line is a few hundred bytes.
constexpr qint64 maxStatBytes = 4096;

// When a process started, in clock ticks since boot (field 22 of /proc/<pid>/stat).
std::optional<quint64> processStart(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.read(maxStatBytes);
    // The command name before the fields is in parentheses and may hold any of them itself.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).trimmed().split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    bool isNumber = false;
    const quint64 start = fields[19].toULongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return start;
}

bool hasState(quint64 states, int state) { return (states >> state) & 1u; }

// The browsers whose window names end in their own name, in case one does not publish it.
const QStringList& knownBrowserNames()
{
    static const QStringList names{
        QStringLiteral("Chromium"),       QStringLiteral("Google Chrome"), QStringLiteral("Brave"),
        QStringLiteral("Microsoft Edge"), QStringLiteral("Vivaldi"),       QStringLiteral("Opera"),
    };
    return names;
}

} // namespace

QString withoutBrowserSuffix(const QString& windowName, const QString& browserName)
{
    QStringList names = knownBrowserNames();
    if (!browserName.isEmpty())
        names.prepend(browserName);
    for (const QString& name : names) {
        const QString suffix = QStringLiteral(" - ") + name;
        if (windowName.endsWith(suffix))
            return windowName.first(windowName.size() - suffix.size());
    }
    return windowName;
}

AtspiScriptRunner::AtspiScriptRunner(WindowProbe& probe, AppCatalog& catalog)
    : m_probe(probe),
      m_catalog(catalog),
      m_bus(callTimeout),
      m_ownStart(processStart(QCoreApplication::applicationPid()))
{
}

void AtspiScriptRunner::askForRestartOnce(const QString& applicationName, qint64 pid)
{
    if (m_checkedProcesses.contains(pid))
        return;
    m_checkedProcesses.insert(pid);
    // A running browser never joins the bus later, so one that started before this program
    // switched the bus on must be restarted; a younger one may still be on its way there.
    const std::optional<quint64> start = processStart(pid);
    if (!start || !m_ownStart || *start >= *m_ownStart)
        return;
    printLine(QStringLiteral("%1 (process %2) started before the accessibility bus was on: restart it once (with "
                             "--force-renderer-accessibility) for its tabs to be read.")
                  .arg(applicationName)
                  .arg(pid));
}

ScriptResult AtspiScriptRunner::failure(const QString& what) const
{
    ScriptResult result;
    result.status = ScriptResult::Status::Failed;
    result.errorDescription = m_bus.hasStalled()
                                  ? what + QStringLiteral(": the accessibility bus did not answer in time (")
                                        + m_bus.lastError() + QStringLiteral(").")
                                  : what + u'.';
    return result;
}

ScriptResult AtspiScriptRunner::run(const QString& source)
{
    const std::optional<BrowserScript> script = parseBrowserScript(source);
    if (!script)
        return {};

    m_bus.beginRun(QDeadlineTimer(runBudget));
    const QString notRunning = QStringLiteral("Application \"%1\" is not running").arg(script->applicationName);
    // Only the application in front can be asked: its process leads to it on the bus.
    const std::optional<FrontWindow> window = m_probe.frontWindow();
    if (!window)
        return failure(notRunning);
    const std::optional<AppEntry> application = m_catalog.applicationFor(*window);
    if (!application || !canonicallyEqual(application->name, script->applicationName))
        return failure(notRunning);

    // A browser that is not on the bus at all (no bus, started before the bus was on, or a
    // window whose process is unknown) is still known by its window; only a bus that does
    // not answer in time costs the sample.
    if (window->pid <= 0)
        return byWindowName(*script, window->title, script->applicationName);
    if (!m_bus.connect()) {
        if (m_bus.hasStalled())
            return failure(QStringLiteral("The accessibility bus is not available (%1)").arg(m_bus.lastError()));
        return byWindowName(*script, window->title, script->applicationName);
    }
    if (!locateApplication(*window)) {
        if (m_bus.hasStalled())
            return failure(QStringLiteral("Cannot reach \"%1\"").arg(script->applicationName));
        if (script->question != BrowserScript::Question::FrontWindowName)
            askForRestartOnce(script->applicationName, window->pid);
        return byWindowName(*script, window->title, script->applicationName);
    }
    return answer(*script, *window);
}

ScriptResult AtspiScriptRunner::byWindowName(const BrowserScript& script, const std::optional<QString>& windowName,
                                             const QString& browserName) const
{
    ScriptResult result;
    result.status = ScriptResult::Status::Ok;
    if (script.question == BrowserScript::Question::TabUrl)
        return result;
    if (!windowName)
        return failure(QStringLiteral("Cannot read the front window of \"%1\"").arg(script.applicationName));
    result.text = script.question == BrowserScript::Question::FrontWindowName
                      ? *windowName
                      : withoutBrowserSuffix(*windowName, browserName);
    return result;
}

ScriptResult AtspiScriptRunner::answer(const BrowserScript& script, const FrontWindow& window)
{
    const QString cannotRead = QStringLiteral("Cannot read the front window of \"%1\"").arg(script.applicationName);
    if (!locateFrame(window))
        return failure(cannotRead);

    if (script.question != BrowserScript::Question::FrontWindowName) {
        if (!locateDocument())
            return failure(cannotRead);
        if (m_target.document) {
            ScriptResult result;
            result.status = ScriptResult::Status::Ok;
            if (script.question == BrowserScript::Question::TabTitle) {
                const std::optional<QString> title = m_bus.name(*m_target.document);
                if (!title)
                    return failure(cannotRead);
                result.text = *title;
            } else {
                const std::optional<QHash<QString, QString>> attributes = m_bus.documentAttributes(*m_target.document);
                if (!attributes)
                    return failure(cannotRead);
                result.text = attributes->value(QStringLiteral("URI"));
                if (result.text.isEmpty())
                    result.text = attributes->value(QStringLiteral("DocURL"));
            }
            return result;
        }
    }
    // The page is not published: the tab is known by its window only.
    if (script.question == BrowserScript::Question::TabUrl)
        return byWindowName(script, std::nullopt, m_target.applicationName);
    const std::optional<QString> name = frontWindowName(window);
    if (!name)
        return failure(cannotRead);
    return byWindowName(script, name, m_target.applicationName);
}

bool AtspiScriptRunner::locateApplication(const FrontWindow& window)
{
    if (m_target.pid == window.pid && !m_target.application.service.isEmpty()) {
        const std::optional<qint64> pid = m_bus.processOf(m_target.application.service);
        if (pid && *pid == window.pid) {
            if (m_target.windowId != window.windowId) {
                m_target.windowId = window.windowId;
                m_target.frame.reset();
                m_target.document.reset();
            }
            return true;
        }
        if (m_bus.hasStalled())
            return false;
    }

    m_target = Target();
    const std::optional<std::vector<AccessibleRef>> applications = m_bus.applications(maxApplications);
    if (!applications)
        return false;
    for (const AccessibleRef& candidate : *applications) {
        const std::optional<qint64> pid = m_bus.processOf(candidate.service);
        if (!pid) {
            if (m_bus.hasStalled())
                return false;
            continue;
        }
        if (*pid != window.pid)
            continue;
        m_target.windowId = window.windowId;
        m_target.pid = window.pid;
        m_target.application = candidate;
        // The browser's own name is what its window names end in.
        const std::optional<QString> name = m_bus.name(candidate);
        if (!name && m_bus.hasStalled()) {
            m_target = Target();
            return false;
        }
        m_target.applicationName = name.value_or(QString());
        return true;
    }
    return false;
}

bool AtspiScriptRunner::locateFrame(const FrontWindow& window)
{
    if (m_target.frame) {
        const std::optional<quint64> states = m_bus.states(*m_target.frame);
        if (states && !hasState(*states, AtspiBus::StateDefunct))
            return true;
        if (m_bus.hasStalled())
            return false;
        m_target.frame.reset();
        m_target.document.reset();
    }

    const std::optional<std::vector<AccessibleRef>> children = m_bus.children(m_target.application, maxChildren);
    if (!children)
        return !m_bus.hasStalled();

    // The frame of the front window is the one named as that window, the active one among
    // equals; without a name to go by, the only active frame.
    std::optional<AccessibleRef> named;
    std::optional<AccessibleRef> active;
    int activeCount = 0;
    for (const AccessibleRef& child : *children) {
        const std::optional<quint32> role = m_bus.role(child);
        if (!role || *role != AtspiBus::RoleFrame) {
            if (m_bus.hasStalled())
                return false;
            continue;
        }
        const std::optional<quint64> states = m_bus.states(child);
        const std::optional<QString> name = states ? m_bus.name(child) : std::nullopt;
        if (!name) {
            if (m_bus.hasStalled())
                return false;
            continue;
        }
        const bool isActive = hasState(*states, AtspiBus::StateActive);
        if (isActive) {
            active = child;
            ++activeCount;
        }
        if (window.title && canonicallyEqual(*name, *window.title) && (!named || isActive))
            named = child;
    }
    if (named)
        m_target.frame = named;
    else if (activeCount == 1)
        m_target.frame = active;
    return true;
}

bool AtspiScriptRunner::locateDocument()
{
    if (!m_target.frame)
        return true;
    if (m_target.document) {
        const std::optional<quint64> states = m_bus.states(*m_target.document);
        const std::optional<quint32> role = states ? m_bus.role(*m_target.document) : std::nullopt;
        if (role && *role == AtspiBus::RoleDocumentWeb && hasState(*states, AtspiBus::StateShowing)
            && !hasState(*states, AtspiBus::StateDefunct))
            return true;
        if (m_bus.hasStalled())
            return false;
        m_target.document.reset();
    }
    int visited = 0;
    m_target.document = findDocument(*m_target.frame, 0, visited);
    return !m_bus.hasStalled();
}

std::optional<AccessibleRef> AtspiScriptRunner::findDocument(const AccessibleRef& node, int depth, int& visited)
{
    if (depth >= maxDepth || visited >= maxNodes)
        return std::nullopt;
    ++visited;
    const std::optional<std::vector<AccessibleRef>> children = m_bus.children(node, maxChildren);
    if (!children)
        return std::nullopt;

    // Hidden parts (other tabs, closed panels) are skipped whole: the page shown is on screen.
    std::vector<AccessibleRef> showing;
    for (const AccessibleRef& child : *children) {
        const std::optional<quint64> states = m_bus.states(child);
        if (!states) {
            if (m_bus.hasStalled())
                return std::nullopt;
            continue;
        }
        if (!hasState(*states, AtspiBus::StateShowing) || hasState(*states, AtspiBus::StateDefunct))
            continue;
        const std::optional<quint32> role = m_bus.role(child);
        if (!role) {
            if (m_bus.hasStalled())
                return std::nullopt;
            continue;
        }
        if (*role == AtspiBus::RoleDocumentWeb)
            return child;
        showing.push_back(child);
    }
    for (const AccessibleRef& child : showing) {
        if (std::optional<AccessibleRef> document = findDocument(child, depth + 1, visited))
            return document;
        if (m_bus.hasStalled())
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> AtspiScriptRunner::frontWindowName(const FrontWindow& window)
{
    if (m_target.frame) {
        std::optional<QString> name = m_bus.name(*m_target.frame);
        if (name || m_bus.hasStalled())
            return name;
    }
    return window.title;
}

} // namespace vemo
