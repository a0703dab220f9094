#include "shell/MainWindow.h"

#include "model/DayWindow.h"
#include "model/ProjectTreeViewModel.h"
#include "shell/ContentViewController.h"
#include "shell/DateBar.h"
#include "shell/DatePickerView.h"
#include "statistics/ActivityView.h"
#include "statistics/StatsChartView.h"
#include "statistics/UsagePageView.h"
#include "tree/EditorWindows.h"
#include "tree/ProjectTreeView.h"
#include "widgets/ContentViewState.h"
#include "widgets/FloatingWindow.h"
#include "widgets/LayoutConstants.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vemo {

namespace {

constexpr int kSidebarMinimumWidth = 250;
constexpr int kSidebarMaximumWidth = 300;
constexpr int kSectionListHeight = 160;
constexpr int kSectionSymbolWidth = 14;
constexpr int kSectionRowHeight = 28;
constexpr int kToolbarSymbolSize = 18;
constexpr int kSearchFieldWidth = 220;
constexpr QSize kDefaultSize(1200, 760);

// A one-point line between the columns.
class ColumnHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
    }
};

class ColumnSplitter final : public QSplitter {
public:
    ColumnSplitter() : QSplitter(Qt::Horizontal) { setHandleWidth(1); }

protected:
    QSplitterHandle* createHandle() override { return new ColumnHandle(orientation(), this); }
};

// A page that is no longer shown goes with its state. It may be the one whose own action led
// here, so it is deleted once that action is over.
void retirePage(QWidget* page)
{
    if (!page)
        return;
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
}

QWidget* sectionRow(const MenuItem& item, QLabel*& symbol)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    symbol = new QLabel;
    symbol->setFixedWidth(kSectionSymbolWidth);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    // Section names are shown as they are, untranslated.
    auto* name = new QLabel(item.name);
    name->setObjectName(item.identifier);
    layout->addWidget(name, 1, Qt::AlignVCenter);
    // The list draws the selection; the row stays see-through and lets clicks pass to it.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

MainWindow::MainWindow(ContentViewState& state, ContentViewController& controller, ProjectTreeViewModel& treeModel,
                       QWidget* parent)
    : QMainWindow(parent),
      m_state(state),
      m_controller(controller),
      m_treeModel(treeModel)
{
    setWindowTitle(QStringLiteral("Vemo"));
    buildToolbar();

    m_splitter = new ColumnSplitter;
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(buildSidebar());

    auto* contentColumn = new QWidget;
    contentColumn->setObjectName(QStringLiteral("contentColumn"));
    m_contentLayout = new QVBoxLayout(contentColumn);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(contentColumn);

    auto* detailColumn = new QWidget;
    detailColumn->setObjectName(QStringLiteral("detailColumn"));
    m_detailLayout = new QVBoxLayout(detailColumn);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(detailColumn);

    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setStretchFactor(2, 3);
    const int columns = kDefaultSize.width() - kSidebarMinimumWidth;
    m_splitter->setSizes({kSidebarMinimumWidth, columns * 2 / 5, columns - columns * 2 / 5});
    setCentralWidget(m_splitter);
    resize(kDefaultSize);

    updateContentColumn();
    updateDetailColumn();
    selectSidebarRow();

    connect(&m_state, &ContentViewState::singleSelectionChanged, this, &MainWindow::selectSidebarRow);
    connect(&m_state, &ContentViewState::menuSelectionChanged, this, [this] {
        updateContentColumn();
        updateDetailColumn();
    });
    connect(&m_treeModel, &ProjectTreeViewModel::projectsChanged, this, &MainWindow::updateContentColumn);
    connect(&m_state, &ContentViewState::searchTextChanged, this, [this] {
        if (m_searchField->text() != m_state.searchText())
            m_searchField->setText(m_state.searchText());
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar()
{
    auto* toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    if (auto* overflow = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        overflow->setAccessibleName(tr("More"));
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* bar = new QWidget;
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Three equal cells keep the date bar in the middle whatever the two sides hold.
    auto* cells = new QGridLayout(bar);
    cells->setContentsMargins(4, 2, 4, 2);
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
    cells->setColumnStretch(2, 1);

    m_newProjectButton = new QToolButton;
    m_newProjectButton->setAutoRaise(true);
    m_newProjectButton->setIconSize(QSize(kToolbarSymbolSize, kToolbarSymbolSize));
    m_newProjectButton->setIcon(symbolIcon(QStringLiteral("folder.badge.plus")));
    m_newProjectButton->setAccessibleName(tr("New Project"));
    connect(m_newProjectButton, &QToolButton::clicked, this, &MainWindow::openNewProjectWindow);
    cells->addWidget(m_newProjectButton, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_dateBar = new DateBar(m_state);
    m_dateBar->setObjectName(QStringLiteral("Date Selection"));
    cells->addWidget(m_dateBar, 0, 1, Qt::AlignCenter);
    connect(m_dateBar, &DateBar::captureClicked, &m_controller, &ContentViewController::toggleCapture);
    connect(m_dateBar, &DateBar::dayBackClicked, this, [this] { shiftDateRange(-1); });
    connect(m_dateBar, &DateBar::rangeClicked, this, &MainWindow::openDatePicker);
    connect(m_dateBar, &DateBar::dayForwardClicked, this, [this] { shiftDateRange(1); });
    connect(m_dateBar, &DateBar::refreshClicked, this, &MainWindow::refresh);

    m_searchField = new QLineEdit;
    m_searchField->setAccessibleName(tr("Search"));
    m_searchField->setClearButtonEnabled(true);
    // The field's symbol buttons are read out by their actions' texts.
    if (auto* clear = m_searchField->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(tr("Clear search"));
    m_searchField->addAction(symbolIcon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition)
        ->setText(tr("Search"));
    m_searchField->setFixedWidth(kSearchFieldWidth);
    m_searchField->setText(m_state.searchText());
    connect(m_searchField, &QLineEdit::textChanged, &m_state, &ContentViewState::setSearchText);
    cells->addWidget(m_searchField, 0, 2, Qt::AlignRight | Qt::AlignVCenter);

    toolbar->addWidget(bar);
    addToolBar(Qt::TopToolBarArea, toolbar);
}

QWidget* MainWindow::buildSidebar()
{
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(kSidebarMinimumWidth);
    sidebar->setMaximumWidth(kSidebarMaximumWidth);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);

    m_sidebarList = new QListWidget;
    m_sidebarList->setObjectName(QStringLiteral("sidebarList"));
    m_sidebarList->setAccessibleName(tr("Sections"));
    m_sidebarList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebarList->setFrameShape(QFrame::NoFrame);
    m_sidebarList->setFixedHeight(kSectionListHeight);
    m_sidebarList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sidebar is one surface: the list draws only its selection.
    QPalette listPalette = m_sidebarList->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_sidebarList->setPalette(listPalette);
    for (const MenuItem& menuItem : menuItems()) {
        auto* item = new QListWidgetItem(m_sidebarList);
        item->setData(Qt::UserRole, menuItem.id);
        // The row's text is drawn by its row widget; the item carries it for screen readers.
        item->setData(Qt::AccessibleTextRole, menuItem.name);
        item->setSizeHint(QSize(0, kSectionRowHeight));
        QLabel* symbol = nullptr;
        m_sidebarList->setItemWidget(item, sectionRow(menuItem, symbol));
        m_sectionSymbols.append(symbol);
    }
    updateSectionSymbols();
    m_sidebarList->installEventFilter(this);
    connect(m_sidebarList, &QListWidget::itemSelectionChanged, this, [this] {
        updateSectionSymbols();
        readSidebarSelection();
    });
    layout->addWidget(m_sidebarList);

    m_treeView = new ProjectTreeView(m_treeModel, m_state, m_controller.modelContext(), m_controller.settings(),
                                     editorServices());
    layout->addWidget(m_treeView, 1);
    return sidebar;
}

void MainWindow::selectSidebarRow()
{
    const QSignalBlocker blocker(m_sidebarList);
    m_sidebarList->clearSelection();
    for (int row = 0; row < m_sidebarList->count(); ++row) {
        QListWidgetItem* item = m_sidebarList->item(row);
        if (item->data(Qt::UserRole).toUuid() == m_state.singleSelection()) {
            item->setSelected(true);
            m_sidebarList->setCurrentItem(item);
        }
    }
    updateSectionSymbols();
}

// Symbols are drawn in the accent colour, and in the selection's text colour on the selected row.
void MainWindow::updateSectionSymbols()
{
    const QSize size(kSectionSymbolWidth, kSectionSymbolWidth);
    for (int row = 0; row < m_sectionSymbols.size(); ++row) {
        const bool isSelected = m_sidebarList->item(row)->isSelected();
        const QColor color = palette().color(isSelected ? QPalette::HighlightedText : QPalette::Highlight);
        m_sectionSymbols[row]->setPixmap(symbolIcon(menuItems()[row].systemName, color).pixmap(size));
    }
}

void MainWindow::readSidebarSelection()
{
    const QList<QListWidgetItem*> selected = m_sidebarList->selectedItems();
    m_state.setSingleSelection(selected.isEmpty() ? QUuid() : selected.front()->data(Qt::UserRole).toUuid());
}

MainWindow::ContentKind MainWindow::contentKind() const
{
    // "Others" counts too: the hint stays until the user has a project of their own.
    if (m_treeModel.projects().size() < 2)
        return ContentKind::gettingStarted;
    switch (m_state.menuSelection()) {
    case MenuType::projects: return ContentKind::projects;
    case MenuType::tags: return ContentKind::tags;
    case MenuType::applications: return ContentKind::applications;
    case MenuType::websites: return ContentKind::websites;
    case MenuType::stats: return ContentKind::stats;
    }
    return ContentKind::projects;
}

void MainWindow::updateContentColumn()
{
    const ContentKind kind = contentKind();
    if (m_contentPage && kind == m_contentKind)
        return;
    m_contentKind = kind;
    retirePage(m_contentPage);
    switch (kind) {
    case ContentKind::gettingStarted: m_contentPage = makeGettingStartedHint(); break;
    case ContentKind::projects: m_contentPage = makeUsagePage(UsagePageKind::projects); break;
    case ContentKind::tags: m_contentPage = makeUsagePage(UsagePageKind::tags); break;
    case ContentKind::applications: m_contentPage = makeUsagePage(UsagePageKind::applications); break;
    case ContentKind::websites: m_contentPage = makeUsagePage(UsagePageKind::websites); break;
    case ContentKind::stats:
        m_contentPage =
            new StatsChartView(StatsChartView::Kind::productivity, m_state, m_treeModel, m_controller.modelContext());
        break;
    }
    m_contentLayout->addWidget(m_contentPage);
}

void MainWindow::updateDetailColumn()
{
    const DetailKind kind =
        m_state.menuSelection() == MenuType::stats ? DetailKind::projectChart : DetailKind::activities;
    if (m_detailPage && kind == m_detailKind)
        return;
    m_detailKind = kind;
    retirePage(m_detailPage);
    if (kind == DetailKind::projectChart)
        m_detailPage =
            new StatsChartView(StatsChartView::Kind::projects, m_state, m_treeModel, m_controller.modelContext());
    else
        m_detailPage = new ActivityView(m_state, m_treeModel, m_controller.modelContext(), m_controller.settings(),
                                        editorServices());
    m_detailLayout->addWidget(m_detailPage);
}

QWidget* MainWindow::makeUsagePage(UsagePageKind kind)
{
    return new UsagePageView(kind, m_state, m_treeModel, m_controller.modelContext());
}

QWidget* MainWindow::makeGettingStartedHint()
{
    auto* hint = new QWidget;
    hint->setObjectName(QStringLiteral("GettingStartedHint"));
    auto* layout = new QVBoxLayout(hint);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Need assistance?")), 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(tr("Check out the Getting Started guide.")), 0, Qt::AlignHCenter);
    auto* link = new QPushButton(tr("Open Getting Started"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(link); padding: 2px; }"
                                       "QPushButton:hover { text-decoration: underline; }"));
    connect(link, &QPushButton::clicked, &m_controller, &ContentViewController::openGettingStarted);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    layout->addStretch();
    return hint;
}

void MainWindow::shiftDateRange(int days)
{
    if (const auto first = dayWindowOfDate(calendarDate(m_state.minSelectedDate()).addDays(days)))
        m_state.setMinSelectedDate(first->start);
    if (const auto last = dayWindowOfDate(calendarDate(m_state.maxSelectedDate()).addDays(days)))
        m_state.setMaxSelectedDate(last->end);
}

void MainWindow::refresh() { m_state.toggleForceUpdate(); }

void MainWindow::openDatePicker()
{
    const QSize size = layout::datePickerWindowRect.size();
    const QDateTime now = currentMoment();
    // The view's close action closes its window only.
    const auto makeView = [&](std::function<void()> closeWindow) {
        return new DatePickerView(now, now, m_state, std::move(closeWindow));
    };
    m_secondWindowController = openFloatingWindow(tr("Date"), makeView, size, QPoint(-size.width() / 2, -size.height()),
                                                  m_floatingWindowActions);
}

EditorServices MainWindow::editorServices() const
{
    EditorServices services;
    services.usageEvents = m_controller.usageEvents();
    return services;
}

// Unlike the tree's editors, this one leaves the tree unsaved: its close action only reloads.
void MainWindow::openNewProjectWindow()
{
    openProjectEditorWindow(
        m_treeModel, std::nullopt, m_controller.modelContext(), editorServices(),
        [this] { m_state.toggleForceUpdate(); }, QPoint(30, -(layout::projectEditWindowRect.height() + 60)));
}

FloatingWindow* MainWindow::datePickerWindow() const { return m_secondWindowController; }

void MainWindow::showSaveProblem(const QString& text)
{
    if (!m_saveProblemLabel) {
        if (text.isEmpty())
            return;
        m_saveProblemLabel = new QLabel;
        m_saveProblemLabel->setObjectName(QStringLiteral("SaveProblemLabel"));
        statusBar()->addWidget(m_saveProblemLabel, 1);
    }
    m_saveProblemLabel->setText(text);
    statusBar()->setVisible(!text.isEmpty());
}

int MainWindow::productivityViewWidthFor(int width) { return int(std::trunc((width - 300) * 0.5)); }

void MainWindow::updateProductivityViewWidth() { m_state.setProductivityViewWidth(productivityViewWidthFor(width())); }

void MainWindow::setVisible(bool visible)
{
    if (visible && !isVisible() && !m_closedGeometry.isEmpty())
        restoreGeometry(m_closedGeometry);
    else if (!visible && isVisible())
        m_closedGeometry = saveGeometry();
    QMainWindow::setVisible(visible);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        m_controller.handleAppear();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    updateProductivityViewWidth();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sidebarList && event->type() == QEvent::Show)
        updateProductivityViewWidth();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vemo
