#include "widgets/ColorAssets.h"
#include "widgets/ContentViewState.h"
#include "widgets/FloatingWindow.h"
#include "widgets/MenuItems.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace vemo;

namespace {

// Sets one property of the state to a value other than its initial one; true when the
// state reads that value back.
using StateChange = std::function<bool(ContentViewState&)>;

} // namespace

Q_DECLARE_METATYPE(StateChange)

class WidgetsTests final : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void centredPlacement_data();
    void centredPlacement();
    void floatingWindowHandsItsCloseToTheView();
    void resources();
    void stateSettersAnnounceOnlyChanges_data();
    void stateSettersAnnounceOnlyChanges();
};

void WidgetsTests::placement_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("bottomLeftUpward");
    // The pointer at (800, 600) measured upwards on a 1000-point-high screen.
    QTest::newRow("date-range window") << QSize(360, 220) << QPoint(-180, -220) << QPoint(620, 380);
    QTest::newRow("project editor") << QSize(320, 180) << QPoint(30, -240) << QPoint(830, 360);
}

void WidgetsTests::placement()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, bottomLeftUpward);
    const int screenHeight = 1000;
    const QRect rect = FloatingWindow::placement(QPoint(800, screenHeight - 600), size, offset);
    QCOMPARE(rect.size(), size);
    QCOMPARE(QPoint(rect.left(), screenHeight - (rect.bottom() + 1)), bottomLeftUpward);
}

void WidgetsTests::centredPlacement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    // A 1600 x 1000 screen with a 30-point panel at its foot.
    QTest::newRow("centred over the window") << QRect(200, 100, 1200, 760) << QSize(400, 300)
                                             << QRect(600, 330, 400, 300);
    QTest::newRow("window near the panel") << QRect(1000, 700, 600, 270) << QSize(400, 300)
                                           << QRect(1100, 670, 400, 300);
    QTest::newRow("window past the top-left") << QRect(-300, -200, 400, 300) << QSize(400, 300)
                                              << QRect(0, 0, 400, 300);
    QTest::newRow("larger than the free area") << QRect(0, 0, 1600, 970) << QSize(1700, 1100)
                                               << QRect(0, 0, 1700, 1100);
}

void WidgetsTests::centredPlacement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    QCOMPARE(vemo::centredPlacement(size, anchor, QRect(0, 0, 1600, 970)), expected);
}

// The view closes its own window; the close it keeps does nothing once the window is gone.
void WidgetsTests::floatingWindowHandsItsCloseToTheView()
{
    std::function<void()> closeWindow;
    QWidget* view = nullptr;
    QAction shared(QStringLiteral("Reopen"));
    QPointer<FloatingWindow> window = openFloatingWindow(
        QStringLiteral("Title"),
        [&](std::function<void()> close) {
            closeWindow = std::move(close);
            return view = new QWidget;
        },
        QSize(200, 100), QPoint(-100, -100), {&shared});
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->content(), view);
    QCOMPARE(view->size(), QSize(200, 100));
    QCOMPARE(window->actions(), QList<QAction*>{&shared});

    closeWindow();
    QVERIFY(!window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    closeWindow();
}

// Every symbol the windows ask for ships with the program, and so does every named colour in
// both appearances.
void WidgetsTests::resources()
{
    QStringList symbols{"folder.badge.plus", "chevron.backward", "chevron.forward", "arrow.clockwise",
                        "record.circle", "pause.circle", "gear", "magnifyingglass"};
    for (const MenuItem& item : menuItems())
        symbols << item.systemName;
    for (const QString& name : symbols) {
        QVERIFY2(hasSymbol(name), qPrintable(name));
        const QImage image = symbolIcon(name, Qt::blue).pixmap(QSize(16, 16)).toImage();
        QVERIFY2(image != QImage(image.size(), image.format()), qPrintable(name));
    }
    QVERIFY(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
    for (const char* name : {"ChartBackgroundColor", "TableHeaderColor", "ChartDividerColor", "ImageButtonTextColor",
                             "TreeIconColor", "BackgroundTextColor", "GroupLabelColor"}) {
        QVERIFY2(colorAsset(QLatin1String(name), false).isValid(), name);
        QVERIFY2(colorAsset(QLatin1String(name), true).isValid(), name);
        QVERIFY2(colorAsset(QLatin1String(name)).isValid(), name);
    }
    QVERIFY(!colorAsset(QStringLiteral("NoSuchColor")).isValid());
}

void WidgetsTests::stateSettersAnnounceOnlyChanges_data()
{
    QTest::addColumn<StateChange>("change");
    const auto addRow = [](const char* property, const StateChange& change) { QTest::newRow(property) << change; };
    const QUuid id = QUuid::createUuid();
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(86'400'000, Qt::UTC);
    const QHash<QString, QImage> icons{{QStringLiteral("org.example.App"), QImage(15, 15, QImage::Format_ARGB32)}};
    const QStringList names{QStringLiteral("example.org")};
    addRow("minSelectedDate", [=](ContentViewState& s) {
        s.setMinSelectedDate(moment);
        return s.minSelectedDate() == moment;
    });
    addRow("maxSelectedDate", [=](ContentViewState& s) {
        s.setMaxSelectedDate(moment);
        return s.maxSelectedDate() == moment;
    });
    addRow("dateFormat", [](ContentViewState& s) {
        s.setDateFormat(QStringLiteral("yyyy"));
        return s.dateFormat() == QStringLiteral("yyyy");
    });
    addRow("menuSelection", [](ContentViewState& s) {
        s.setMenuSelection(MenuType::stats);
        return s.menuSelection() == MenuType::stats;
    });
    addRow("singleSelection", [=](ContentViewState& s) {
        s.setSingleSelection(id);
        return s.singleSelection() == id;
    });
    addRow("searchText", [](ContentViewState& s) {
        s.setSearchText(QStringLiteral("mail"));
        return s.searchText() == QStringLiteral("mail");
    });
    addRow("productivityViewWidth", [](ContentViewState& s) {
        s.setProductivityViewWidth(550);
        return s.productivityViewWidth() == 550;
    });
    addRow("isDetailUnified", [](ContentViewState& s) {
        s.setIsDetailUnified(true);
        return s.isDetailUnified();
    });
    addRow("isCompactColumns", [](ContentViewState& s) {
        s.setIsCompactColumns(true);
        return s.isCompactColumns();
    });
    addRow("isShowTimeEntries", [](ContentViewState& s) {
        s.setIsShowTimeEntries(true);
        return s.isShowTimeEntries();
    });
    addRow("isShowPieChart", [](ContentViewState& s) {
        s.setIsShowPieChart(true);
        return s.isShowPieChart();
    });
    addRow("appIcons", [=](ContentViewState& s) {
        s.setAppIcons(icons);
        return s.appIcons() == icons;
    });
    addRow("projectSelections", [=](ContentViewState& s) {
        s.setProjectSelections({id});
        return s.projectSelections() == QList<QUuid>{id};
    });
    addRow("filterSelections", [=](ContentViewState& s) {
        s.setFilterSelections({id});
        return s.filterSelections() == QList<QUuid>{id};
    });
    addRow("applicationSelections", [=](ContentViewState& s) {
        s.setApplicationSelections(names);
        return s.applicationSelections() == names;
    });
    addRow("websiteSelections", [=](ContentViewState& s) {
        s.setWebsiteSelections(names);
        return s.websiteSelections() == names;
    });
    addRow("selectedItems", [=](ContentViewState& s) {
        s.setSelectedItems({id});
        return s.selectedItems() == QSet<QUuid>{id};
    });
    addRow("isCapturing", [](ContentViewState& s) {
        s.setIsCapturing(true);
        return s.isCapturing();
    });
}

// Each setter announces a new value once, through its own signal only (the property's name and
// "Changed"), and an equal value not at all.
void WidgetsTests::stateSettersAnnounceOnlyChanges()
{
    QFETCH(StateChange, change);
    const QByteArray signal = QByteArray(QTest::currentDataTag()) + "Changed";
    ContentViewState state;
    const QMetaObject& meta = ContentViewState::staticMetaObject;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QList<QByteArray> names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() != QMetaMethod::Signal)
            continue;
        spies.push_back(std::make_unique<QSignalSpy>(&state, meta.method(i)));
        names << meta.method(i).name();
    }
    QVERIFY(names.contains(signal));

    QVERIFY(change(state));
    QVERIFY(change(state));
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY2(spies[size_t(i)]->count() == (names[i] == signal ? 1 : 0), names[i].constData());
}

QTEST_MAIN(WidgetsTests)
#include "tst_widgets.moc"
