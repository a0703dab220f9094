#include "storage/SaveProblem.h"

#include "model/Clock.h"
#include "storage/ModelContext.h"

namespace vemo {

namespace {
constexpr qint64 kTolerated = 60 * 1000;
} // namespace

SaveProblem::SaveProblem(ModelContext& context, QObject* parent) : QObject(parent)
{
    connect(&context, &ModelContext::saveFailed, this, &SaveProblem::saveFailed);
    connect(&context, &ModelContext::saved, this, [this] {
        m_failingSince = QDateTime();
        setText(QString());
    });
}

void SaveProblem::saveFailed(const QString& error)
{
    const QDateTime now = currentMoment();
    if (!m_failingSince.isValid())
        m_failingSince = now;
    if (m_failingSince.msecsTo(now) >= kTolerated)
        setText(tr("Recording cannot be saved: %1").arg(error));
}

void SaveProblem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

} // namespace vemo
