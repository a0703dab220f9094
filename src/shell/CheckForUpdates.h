#pragma once

#include <QObject>

class QAction;

namespace vemo {

class Updater;

// Mirrors whether the updater can check now: the current value at construction, then every
// change.
class CheckForUpdatesViewModel final : public QObject {
    Q_OBJECT

public:
    explicit CheckForUpdatesViewModel(Updater& updater, QObject* parent = nullptr);
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheckForUpdates(bool value);
    bool m_canCheckForUpdates = false;
};

// The "Check for Updates…" item of one menu, with a view model of its own that follows
// `updater`: enabled exactly while the updater can check; choosing it starts one check.
QAction* makeCheckForUpdatesItem(Updater& updater, QObject* parent);

} // namespace vemo
