#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vemo::test {

// Redirects standard output (the file descriptor: printLine writes through stdio) into a
// temporary file while it lives. Reading the text ends the capture; left unread, the captured
// text is passed on at the end, so a failing check inside the capture still shows its output.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture (if still capturing) and returns everything written.
    QString text();
    // The same as lines, without the final line break.
    QStringList lines();

private:
    void stop();

    int m_saved = -1;
    int m_file = -1;
    bool m_read = false;
    QByteArray m_text;
};

} // namespace vemo::test
