#pragma once

#include "model/ProjectTreeViewModel.h"
#include "model/SharedState.h"
#include "platform/UrlOpener.h"
#include "shell/ContentViewController.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "widgets/ContentViewState.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace vemo::test {

// The main window's objects on a temporary store, with a desktop that has no applications
// and a capture tick that does nothing.
struct ShellFixture : StoreFixture {
    explicit ShellFixture(const QDateTime& now, const QString& timeZoneId);

    ContentViewState state;
    ProjectTreeViewModel treeModel;
    Productivity productivity;
    std::unique_ptr<ContentViewController> controller;
};

// Records the pages that would be opened, instead of opening them.
class RecordingUrlOpener final : public UrlOpener {
public:
    RecordingUrlOpener() { UrlOpener::install(this); }
    ~RecordingUrlOpener() override { UrlOpener::install(nullptr); }
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// A moment given as wall-clock time in a zone, as UTC.
QDateTime wallClock(const QString& timeZoneId, int year, int month, int day, int hour = 0, int minute = 0,
                    int second = 0);

} // namespace vemo::test
