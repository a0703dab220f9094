#include "model/SharedState.h"

namespace vemo {

ApplicationState& ApplicationState::shared()
{
    static ApplicationState state;
    return state;
}

void ApplicationState::setIsBackground(bool value)
{
    if (m_isBackground == value)
        return;
    m_isBackground = value;
    emit isBackgroundChanged(value);
}

void Productivity::setValue(int value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(value);
}

QStringList& installedAppBundleIds()
{
    static QStringList ids;
    return ids;
}

} // namespace vemo
