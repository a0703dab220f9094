#include "shell/CheckForUpdates.h"

#include "platform/Updater.h"

#include <QAction>
#include <QCoreApplication>

namespace vemo {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater& updater, QObject* parent) : QObject(parent)
{
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, &CheckForUpdatesViewModel::setCanCheckForUpdates);
    setCanCheckForUpdates(updater.canCheckForUpdates());
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged(value);
}

QAction* makeCheckForUpdatesItem(Updater& updater, QObject* parent)
{
    auto* action = new QAction(QCoreApplication::translate("VemoApp", "Check for Updates…"), parent);
    action->setObjectName(QStringLiteral("CheckForUpdatesMenuItem"));
    auto* model = new CheckForUpdatesViewModel(updater, action);
    action->setEnabled(model->canCheckForUpdates());
    QObject::connect(model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, action, &QAction::setEnabled);
    QObject::connect(action, &QAction::triggered, &updater, [&updater] { updater.checkForUpdates(); });
    return action;
}

} // namespace vemo
