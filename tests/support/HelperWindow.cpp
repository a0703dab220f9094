#include "support/HelperWindow.h"

namespace vemo::test {

namespace {
// Generous: a loaded CI machine can be slow to start the helper.
constexpr int kAnswerTimeout = 30000;
} // namespace

QString helperWindowProgram() { return QStringLiteral(VEMO_XWINDOW); }

bool runHelperRootMode(const QStringList& arguments)
{
    return QProcess::execute(helperWindowProgram(), arguments) == 0;
}

HelperWindow::~HelperWindow()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool HelperWindow::start(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(helperWindowProgram());
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    bool isNumber = false;
    m_id = readLine().toUInt(&isNumber);
    return isNumber;
}

QByteArray HelperWindow::command(const QByteArray& line)
{
    m_process.write(line + '\n');
    return readLine();
}

QByteArray HelperWindow::readLine()
{
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kAnswerTimeout))
            return {};
    }
    return m_process.readLine().trimmed();
}

} // namespace vemo::test
