#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vemo::test {

// The X11 window helper (tests/platform/vemo-xwindow.cpp describes its command line).
QString helperWindowProgram();
// Runs the helper in one of its root modes (--set-active, --clear-root, --root-property).
bool runHelperRootMode(const QStringList& arguments);

// One window made by the helper; it goes away with the object.
class HelperWindow {
public:
    HelperWindow() = default;
    ~HelperWindow();
    HelperWindow(const HelperWindow&) = delete;
    HelperWindow& operator=(const HelperWindow&) = delete;

    // Starts the helper with `arguments` and waits until it names its window.
    bool start(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // Sends one command line and waits for its answer ("ok" or "error").
    QByteArray command(const QByteArray& line);
    bool activate() { return command("activate") == "ok"; }

    quint32 id() const { return m_id; }
    qint64 pid() const { return m_process.processId(); }

private:
    QByteArray readLine();

    QProcess m_process;
    quint32 m_id = 0;
};

} // namespace vemo::test
