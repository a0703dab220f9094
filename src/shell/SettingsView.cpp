#include "shell/SettingsView.h"

#include "model/ApplicationSettings.h"
#include "model/Output.h"
#include "platform/LoginItem.h"
#include "widgets/AccessibleWindow.h"
#include "widgets/LayoutConstants.h"
#include "widgets/SymbolIcons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vemo {

namespace {

constexpr int kPaddingOptions = 15;
constexpr int kFieldWidth = 60;
// Space between a label and its control, taken from the label column so that the two
// columns together keep the content's width.
constexpr int kColumnGap = 8;

locale_t posixLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

bool isLeadingWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

} // namespace

SettingsView::SettingsView(QWidget* parent) : SettingsView(ApplicationSettings::shared(), LoginItem::current(), parent)
{
}

SettingsView::SettingsView(ApplicationSettings& settings, LoginItem& loginItem, QWidget* parent)
    : QWidget(parent),
      m_settings(settings),
      m_loginItem(loginItem)
{
    readAsWindow(staticMetaObject);
    setWindowTitle(tr("Settings"));

    const int windowWidth = layout::settingsWindowRect.width();
    const int windowHeight = layout::settingsWindowRect.height();

    auto* general = new QWidget;
    general->setFixedSize(windowWidth, windowHeight);
    auto* rows = new QVBoxLayout(general);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch();
    rows->addWidget(labeledRow(
        tr("Interval for tracking active applications. Application restart required"),
        secondsField(m_timerInterval, QStringLiteral("timerInterval"), m_settings.timerInterval()), kPaddingOptions));
    rows->addWidget(
        labeledRow(tr("Seconds until tracking stops after an application becomes inactive"),
                   secondsField(m_maximumGapLength, QStringLiteral("maximumGapLength"), m_settings.maximumGapLength()),
                   kPaddingOptions));
    rows->addWidget(labeledRow(tr("Minimum duration to record tracking data"),
                               secondsField(m_minimumDurationToRecord, QStringLiteral("minimumDurationToRecord"),
                                            m_settings.minimumDurationToRecord()),
                               kPaddingOptions));
    rows->addWidget(labeledRow(tr("Minimum duration to display tracking data"),
                               secondsField(m_minimumDurationToDisplay, QStringLiteral("minimumDurationToDisplay"),
                                            m_settings.minimumDurationToDisplay()),
                               kPaddingOptions));

    m_isLaunchAtLogin = new QCheckBox;
    m_isLaunchAtLogin->setObjectName(QStringLiteral("isLaunchAtLogin"));
    // The switch's own label is hidden: the row's label says it.
    m_isLaunchAtLogin->setAccessibleName(tr("Launch at login"));
    m_isLaunchAtLogin->setChecked(m_settings.isLaunchAtLogin());
    rows->addWidget(labeledRow(tr("Launch at login"), m_isLaunchAtLogin, 0));
    rows->addStretch();

    // Connected after the initial values, so that only edits are saved.
    connect(m_timerInterval, &QLineEdit::textChanged, this, &SettingsView::saveTimerInterval);
    connect(m_maximumGapLength, &QLineEdit::textChanged, this, &SettingsView::saveMaximumGapLength);
    connect(m_minimumDurationToRecord, &QLineEdit::textChanged, this, &SettingsView::saveMinimumDurationToRecord);
    connect(m_minimumDurationToDisplay, &QLineEdit::textChanged, this, &SettingsView::saveMinimumDurationToDisplay);
    connect(m_isLaunchAtLogin, &QCheckBox::toggled, this, &SettingsView::updateLaunchAtLogin);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("settingsTabs"));
    tabs->addTab(general, symbolIcon(QStringLiteral("gear")), tr("General"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* SettingsView::labeledRow(const QString& label, QWidget* control, int paddingBelow)
{
    const int windowWidth = layout::settingsWindowRect.width();
    const int windowCenter = layout::settingsCenterRect.width();

    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, paddingBelow);
    columns->setSpacing(0);

    auto* text = new QLabel(label);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setContentsMargins(0, 0, kColumnGap, 0);
    text->setFixedWidth(windowCenter);
    text->setBuddy(control);
    // A seconds field sits in a box with its unit, out of the label's reach: it takes the label as its name.
    for (auto* field : control->findChildren<QLineEdit*>())
        field->setAccessibleName(label);
    columns->addWidget(text, 0, Qt::AlignVCenter);

    auto* controlColumn = new QWidget;
    controlColumn->setFixedWidth(windowWidth - windowCenter);
    auto* controlLayout = new QHBoxLayout(controlColumn);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignVCenter);
    controlLayout->addStretch();
    columns->addWidget(controlColumn, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SettingsView::secondsField(QLineEdit*& field, const QString& objectName, double seconds)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    field = new QLineEdit(secondsText(seconds));
    field->setObjectName(objectName);
    field->setFixedWidth(kFieldWidth);
    layout->addWidget(field);
    layout->addWidget(new QLabel(tr("sec")));
    return box;
}

std::optional<double> SettingsView::parseSeconds(const QString& text)
{
    if (text.isEmpty() || isLeadingWhiteSpace(text.front()))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    // strtod in the POSIX locale, whatever the user's locale: the decimal point is ".".
    const double value = strtod_l(begin, &end, posixLocale());
    if (end != begin + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString SettingsView::secondsText(double seconds)
{
    char buffer[64];
    const double magnitude = std::fabs(seconds);
    const bool isPlain = std::isfinite(seconds) && (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16));
    const auto result = isPlain ? std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed)
                                : std::to_chars(buffer, buffer + sizeof buffer, seconds);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (isPlain && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

void SettingsView::saveTimerInterval(const QString& text)
{
    if (const auto seconds = parseSeconds(text))
        m_settings.setTimerInterval(*seconds);
}

void SettingsView::saveMaximumGapLength(const QString& text)
{
    if (const auto seconds = parseSeconds(text))
        m_settings.setMaximumGapLength(*seconds);
}

void SettingsView::saveMinimumDurationToRecord(const QString& text)
{
    if (const auto seconds = parseSeconds(text))
        m_settings.setMinimumDurationToRecord(*seconds);
}

void SettingsView::saveMinimumDurationToDisplay(const QString& text)
{
    if (const auto seconds = parseSeconds(text))
        m_settings.setMinimumDurationToDisplay(*seconds);
}

void SettingsView::updateLaunchAtLogin(bool isOn)
{
    const auto error = isOn ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    if (!error) {
        m_settings.setIsLaunchAtLogin(isOn);
        return;
    }
    printLine(*error);
    // Showing the user's choice after a failure would pass the failure off as done.
    const QSignalBlocker blocker(m_isLaunchAtLogin);
    m_isLaunchAtLogin->setChecked(m_settings.isLaunchAtLogin());
}

} // namespace vemo
