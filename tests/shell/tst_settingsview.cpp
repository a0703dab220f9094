#include "UiTests.h"
#include "UiTestSupport.h"

#include "platform/LoginItem.h"
#include "shell/SettingsView.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

using namespace vemo;

namespace {

// A login item whose answers the test decides.
class FakeLoginItem final : public LoginItem {
public:
    std::optional<QString> registerItem() override
    {
        ++registrations;
        return registerError;
    }
    std::optional<QString> unregisterItem() override
    {
        ++unregistrations;
        return unregisterError;
    }
    std::optional<QString> registerError;
    std::optional<QString> unregisterError;
    int registrations = 0;
    int unregistrations = 0;
};

// Points $XDG_CONFIG_HOME at a temporary folder while it lives.
class ConfigHome {
public:
    ConfigHome() : m_saved(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", directory.path().toUtf8()); }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_saved); }
    QTemporaryDir directory;

private:
    QByteArray m_saved;
};

const char* const kKeys[] = {"timerInterval", "maximumGapLength", "minimumDurationToRecord", "minimumDurationToDisplay"};

class SettingsViewTests final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialTexts_data();
    void initialTexts();
    void typing_data();
    void typing();
    void layout();
    void launchAtLogin_data();
    void launchAtLogin();
    void autostartEntry_data();
    void autostartEntry();
    void autostartRegistration();
    void autostartFailureRestoresTheSwitch();

private:
    std::unique_ptr<SettingsView> makeView();
    QLineEdit* field(SettingsView& view, const char* key);

    std::unique_ptr<test::StoreFixture> m_fixture;
    FakeLoginItem m_loginItem;
};

void SettingsViewTests::init()
{
    m_fixture = std::make_unique<test::StoreFixture>();
    m_loginItem = FakeLoginItem();
}

void SettingsViewTests::cleanup()
{
    QLocale::setDefault(QLocale::c());
    m_fixture.reset();
}

std::unique_ptr<SettingsView> SettingsViewTests::makeView()
{
    auto view = std::make_unique<SettingsView>(*m_fixture->settings, m_loginItem);
    view->show();
    return view;
}

QLineEdit* SettingsViewTests::field(SettingsView& view, const char* key)
{
    return view.findChild<QLineEdit*>(QLatin1String(key));
}

void SettingsViewTests::initialTexts_data()
{
    QTest::addColumn<QVariantList>("stored"); // per key; an invalid QVariant: nothing stored
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("isGerman");
    const QVariant none;
    for (const bool isGerman : {false, true}) {
        const char* locale = isGerman ? "de" : "C";
        auto row = [&](const char* name) { return &QTest::addRow("%s, %s", name, locale); };
        *row("nothing stored") << QVariantList{none, none, none, none} << QStringList{"1.0", "60.0", "1.0", "1.0"}
                               << isGerman;
        *row("zeros") << QVariantList{"0", "0", "0", "0"} << QStringList{"1.0", "60.0", "1.0", "1.0"} << isGerman;
        // The interval and the minimum to display replace every value below 1.
        *row("halves") << QVariantList{"0.5", "0.5", "0.5", "0.5"} << QStringList{"1.0", "0.5", "0.5", "1.0"}
                       << isGerman;
        *row("whole and fractional") << QVariantList{"5", "120", "2.25", "3"}
                                     << QStringList{"5.0", "120.0", "2.25", "3.0"} << isGerman;
        *row("not a number") << QVariantList{"nan", "inf", "-inf", "nan"}
                             << QStringList{"1.0", "60.0", "1.0", "1.0"} << isGerman;
    }
}

void SettingsViewTests::initialTexts()
{
    QFETCH(QVariantList, stored);
    QFETCH(QStringList, texts);
    QFETCH(bool, isGerman);
    if (isGerman)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (int i = 0; i < 4; ++i)
        if (stored[i].isValid())
            m_fixture->settingsStore->setValue(QLatin1String(kKeys[i]), stored[i]);
    auto view = makeView();
    for (int i = 0; i < 4; ++i) {
        QLineEdit* edit = field(*view, kKeys[i]);
        QVERIFY2(edit, kKeys[i]);
        QCOMPARE(edit->text(), texts[i]);
    }
    auto* launch = view->findChild<QCheckBox*>(QStringLiteral("isLaunchAtLogin"));
    QVERIFY(launch);
    QVERIFY(!launch->isChecked());
    // Showing the fields stores nothing.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_fixture->settingsStore->value(QLatin1String(kKeys[i])), stored[i]);
}

void SettingsViewTests::typing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    // The stored number after each keystroke into the emptied field; NaN: nothing stored yet.
    QTest::addColumn<QList<double>>("stored");
    QTest::addColumn<bool>("isGerman");
    const double none = std::nan("");
    for (const bool isGerman : {false, true}) {
        const char* locale = isGerman ? "de" : "C";
        auto row = [&](const char* name) { return &QTest::addRow("%s, %s", name, locale); };
        *row("a fraction") << "timerInterval" << "2.5" << QList<double>{2, 2, 2.5} << isGerman;
        *row("below one stores one") << "timerInterval" << "0" << QList<double>{1} << isGerman;
        *row("one keystroke each") << "maximumGapLength" << "12" << QList<double>{1, 12} << isGerman;
        *row("a trailing blank") << "minimumDurationToRecord" << "5 " << QList<double>{5, 5} << isGerman;
        *row("a leading blank") << "minimumDurationToRecord" << " 5" << QList<double>{none, none} << isGerman;
        *row("letters") << "minimumDurationToDisplay" << "ab" << QList<double>{none, none} << isGerman;
        *row("a decimal comma") << "maximumGapLength" << "2,5" << QList<double>{2, 2, 2} << isGerman;
        *row("an exponent") << "maximumGapLength" << "3e2" << QList<double>{3, 3, 300} << isGerman;
        *row("not a number") << "timerInterval" << "nan" << QList<double>{none, none, none} << isGerman;
        *row("infinity") << "timerInterval" << "inf" << QList<double>{none, none, none} << isGerman;
        *row("too large") << "timerInterval" << "9e999" << QList<double>{9, 9, 9e9, 9e99, 9e99} << isGerman;
    }
}

// Every keystroke stores the field's whole text when it is a finite number in the C locale,
// whatever the user's locale, and the field keeps what was typed.
void SettingsViewTests::typing()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QList<double>, stored);
    QFETCH(bool, isGerman);
    if (isGerman)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto view = makeView();
    QLineEdit* edit = view->findChild<QLineEdit*>(key);
    QVERIFY(edit);
    edit->clear();
    QVERIFY(!m_fixture->settingsStore->contains(key));

    QList<double> seen;
    connect(edit, &QLineEdit::textChanged, this, [&] {
        const QVariant value = m_fixture->settingsStore->value(key);
        seen << (value.isValid() ? QLocale::c().toDouble(value.toString()) : std::nan(""));
    });
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(seen.size(), stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        if (std::isnan(stored[i]))
            QVERIFY2(std::isnan(seen[i]), qPrintable(QStringLiteral("keystroke %1").arg(i + 1)));
        else
            QCOMPARE(seen[i], stored[i]);
    }
}

// The page is 520 by 260 with a 350-point label column whose labels wrap and align to the
// trailing edge.
void SettingsViewTests::layout()
{
    auto view = makeView();
    QCOMPARE(view->windowTitle(), QStringLiteral("Settings"));
    auto* tabs = view->findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("General"));
    QVERIFY(!tabs->tabIcon(0).isNull());
    QCOMPARE(tabs->widget(0)->size(), QSize(520, 260));
    const QStringList labels{
        QStringLiteral("Interval for tracking active applications. Application restart required"),
        QStringLiteral("Seconds until tracking stops after an application becomes inactive"),
        QStringLiteral("Minimum duration to record tracking data"),
        QStringLiteral("Minimum duration to display tracking data"),
        QStringLiteral("Launch at login"),
    };
    for (const QString& text : labels) {
        QLabel* label = nullptr;
        for (QLabel* candidate : view->findChildren<QLabel*>())
            if (candidate->text() == text)
                label = candidate;
        QVERIFY2(label, qPrintable(text));
        QCOMPARE(label->width(), 350);
        QVERIFY(label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignRight);
        // Nothing of the label is cut off.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(tabs->widget(0)->rect().contains(label->geometry().translated(label->parentWidget()->pos())));
    }
    for (const char* key : kKeys)
        QCOMPARE(field(*view, key)->width(), 60);
}

void SettingsViewTests::launchAtLogin_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<bool>("isFailing");
    QTest::addColumn<bool>("storedAfter");
    QTest::newRow("register") << false << false << true;
    QTest::newRow("register fails") << false << true << false;
    QTest::newRow("unregister") << true << false << false;
    QTest::newRow("unregister fails") << true << true << true;
}

// The switch registers or unregisters; only a success is stored, and after a failure the
// error is printed and the switch shows the stored state again.
void SettingsViewTests::launchAtLogin()
{
    QFETCH(bool, storedBefore);
    QFETCH(bool, isFailing);
    QFETCH(bool, storedAfter);
    m_fixture->settings->setIsLaunchAtLogin(storedBefore);
    if (isFailing) {
        m_loginItem.registerError = QStringLiteral("registering failed");
        m_loginItem.unregisterError = QStringLiteral("unregistering failed");
    }
    m_fixture->settings->setIsDetailUnified(false);
    auto view = makeView();
    auto* launch = view->findChild<QCheckBox*>(QStringLiteral("isLaunchAtLogin"));
    QVERIFY(launch);
    QCOMPARE(launch->isChecked(), storedBefore);

    test::StdoutCapture output;
    QTest::mouseClick(launch, Qt::LeftButton, {}, launch->rect().center());
    QCOMPARE(m_loginItem.registrations, storedBefore ? 0 : 1);
    QCOMPARE(m_loginItem.unregistrations, storedBefore ? 1 : 0);
    QCOMPARE(m_fixture->settings->isLaunchAtLogin(), storedAfter);
    QCOMPARE(launch->isChecked(), storedAfter);
    const QString expectedOutput = !isFailing ? QString()
                                   : storedBefore ? QStringLiteral("unregistering failed\n")
                                                  : QStringLiteral("registering failed\n");
    QCOMPARE(output.text(), expectedOutput);
    // The switch and the main window's unify-records switch do not touch each other.
    QVERIFY(!m_fixture->settings->isDetailUnified());

    view = makeView();
    QCOMPARE(view->findChild<QCheckBox*>(QStringLiteral("isLaunchAtLogin"))->isChecked(), storedAfter);
}

void SettingsViewTests::autostartEntry_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/vemo" << R"(Exec="/usr/bin/vemo")";
    QTest::newRow("blank") << "/opt/my apps/vemo" << R"(Exec="/opt/my apps/vemo")";
    // Quoting escapes " ` $ and \ with a backslash, the string value doubles every
    // backslash, and % is doubled so that it is no field code.
    QTest::newRow("special characters") << R"(/opt/a"b`c$d\e%f/vemo)"
                                        << R"(Exec="/opt/a\\"b\\`c\\$d\\\\e%%f/vemo")";
    QTest::newRow("line break") << "/opt/a\nb/vemo" << R"(Exec="/opt/a\nb/vemo")";
}

void SettingsViewTests::autostartEntry()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    const QStringList lines = QString::fromUtf8(AutostartLoginItem::entryText(program)).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Vemo")));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Exec="))), QStringList{exec});
}

void SettingsViewTests::autostartRegistration()
{
    ConfigHome home;
    const QString path = home.directory.filePath(QStringLiteral("autostart/vemo.desktop"));
    QCOMPARE(AutostartLoginItem::entryPath(), path);
    AutostartLoginItem item(QStringLiteral("/usr/bin/vemo"));
    QCOMPARE(item.registerItem(), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), AutostartLoginItem::entryText(QStringLiteral("/usr/bin/vemo")));
    file.close();
    QCOMPARE(item.registerItem(), std::nullopt);
    QCOMPARE(item.unregisterItem(), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(item.unregisterItem(), std::nullopt);
}

// A file where the autostart folder belongs makes registering fail: the real login item's
// error is printed, nothing is stored and the switch goes back off.
void SettingsViewTests::autostartFailureRestoresTheSwitch()
{
    ConfigHome home;
    QFile blocker(home.directory.filePath(QStringLiteral("autostart")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutostartLoginItem item(QStringLiteral("/usr/bin/vemo"));
    SettingsView view(*m_fixture->settings, item);
    view.show();
    auto* launch = view.findChild<QCheckBox*>(QStringLiteral("isLaunchAtLogin"));
    test::StdoutCapture output;
    QTest::mouseClick(launch, Qt::LeftButton, {}, launch->rect().center());
    QVERIFY(!launch->isChecked());
    QVERIFY(!m_fixture->settings->isLaunchAtLogin());
    const QString printed = output.text();
    QVERIFY2(printed.startsWith(QStringLiteral("Could not register the login item")), qPrintable(printed));
    QCOMPARE(printed.count(u'\n'), 1);
}

} // namespace

int runSettingsViewTests(int argc, char** argv)
{
    SettingsViewTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_settingsview.moc"
