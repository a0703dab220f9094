#include "shell/DateBar.h"

#include "model/Clock.h"
#include "model/SharedHelpers.h"
#include "widgets/ContentViewState.h"
#include "widgets/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace vemo {

namespace {

constexpr int kSymbolSize = 18;

QToolButton* symbolButton(const QString& systemName)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kSymbolSize, kSymbolSize));
    if (!systemName.isEmpty())
        button->setIcon(symbolIcon(systemName));
    return button;
}

} // namespace

DateBar::DateBar(ContentViewState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_capture(symbolButton({})),
      m_dayBack(symbolButton(QStringLiteral("chevron.backward"))),
      m_range(new QToolButton),
      m_dayForward(symbolButton(QStringLiteral("chevron.forward"))),
      m_refresh(symbolButton(QStringLiteral("arrow.clockwise")))
{
    m_dayBack->setObjectName(QStringLiteral("DayBackButton"));
    m_dayForward->setObjectName(QStringLiteral("DayForwardButton"));
    // The buttons show symbols only; screen readers read these names.
    m_dayBack->setAccessibleName(tr("Previous day"));
    m_dayForward->setAccessibleName(tr("Next day"));
    m_refresh->setAccessibleName(tr("Refresh"));
    m_range->setAutoRaise(true);
    m_range->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QToolButton* button : {m_capture, m_dayBack, m_range, m_dayForward, m_refresh})
        layout->addWidget(button, 0, Qt::AlignVCenter);

    connect(m_capture, &QToolButton::clicked, this, &DateBar::captureClicked);
    connect(m_dayBack, &QToolButton::clicked, this, &DateBar::dayBackClicked);
    connect(m_range, &QToolButton::clicked, this, &DateBar::rangeClicked);
    connect(m_dayForward, &QToolButton::clicked, this, &DateBar::dayForwardClicked);
    connect(m_refresh, &QToolButton::clicked, this, &DateBar::refreshClicked);

    // Whatever the bar shows is redrawn from the state on each of its changes.
    for (auto signal : {&ContentViewState::minSelectedDateChanged, &ContentViewState::maxSelectedDateChanged,
                        &ContentViewState::dateFormatChanged, &ContentViewState::isCapturingChanged,
                        &ContentViewState::forceUpdateChanged})
        connect(&m_state, signal, this, &DateBar::updateFromState);
    updateFromState();
}

QColor DateBar::captureColor() { return QColor(0xE0, 0x35, 0x2B); }

QString DateBar::dateRangeLabel(const QString& minText, const QString& maxText)
{
    if (minText == maxText)
        return u' ' + minText + u' ';
    return u' ' + minText + QStringLiteral(" - ") + maxText + u' ';
}

void DateBar::updateFromState()
{
    m_capture->setIcon(symbolIcon(
        m_state.isCapturing() ? QStringLiteral("pause.circle") : QStringLiteral("record.circle"), captureColor()));
    m_capture->setAccessibleName(m_state.isCapturing() ? tr("Pause recording") : tr("Start recording"));
    m_range->setText(
        dateRangeLabel(m_state.formatDate(m_state.minSelectedDate()), m_state.formatDate(m_state.maxSelectedDate())));
    m_dayForward->setEnabled(!isSameDay(m_state.maxSelectedDate(), currentMoment()));
}

void DateBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateFromState();
}

void DateBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A day may have ended while the window was in the background.
    if (event->type() == QEvent::ActivationChange)
        updateFromState();
}

} // namespace vemo
