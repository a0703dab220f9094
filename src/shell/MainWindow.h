#pragma once

#include "statistics/UsageAggregation.h"
#include "tree/EditorServices.h"
#include "widgets/MenuItems.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace vemo {

class ContentViewController;
class ContentViewState;
class DateBar;
class FloatingWindow;
class ProjectTreeView;
class ProjectTreeViewModel;

// The main window: a toolbar with the new-project button, the date bar and the search field
// over three columns. The sidebar holds the five sections and, below them, the project
// tree; the content column shows the chosen section's page, or the getting-started hint while
// the tree holds fewer than two projects; the detail column shows the activity list, or the
// hours per project in the Stats section. Every control reads the state and writes back
// through it; the controller answers. Each time the window is shown it runs the controller's
// appearance sequence.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(ContentViewState& state, ContentViewController& controller, ProjectTreeViewModel& treeModel,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The date bar's actions. Moving by days keeps the range whole days: it runs from the
    // start of its first day to the end of its last day (the last millisecond before the next
    // day). Each end is one change of the range.
    void shiftDateRange(int days);
    void refresh();
    // Opens a date-range window hanging centred below the pointer.
    void openDatePicker();
    // The project editor of the toolbar's New Project button, hanging right below the pointer.
    void openNewProjectWindow();
    // The last date-range window opened, while it is open.
    FloatingWindow* datePickerWindow() const;
    // Actions whose shortcuts work in the floating windows this window opens too.
    void shareWithFloatingWindows(QAction* action) { m_floatingWindowActions.append(action); }
    // One line at the window's foot while recording cannot be saved; empty: saving works.
    void showSaveProblem(const QString& text);

    // The width given to the two charts of the Stats section for a window `width` wide:
    // (width - 300) / 2, truncated toward zero.
    static int productivityViewWidthFor(int width);
    void updateProductivityViewWidth();

    QListWidget* sidebarList() const { return m_sidebarList; }
    ProjectTreeView* treeView() const { return m_treeView; }
    QToolButton* newProjectButton() const { return m_newProjectButton; }
    DateBar* dateBar() const { return m_dateBar; }
    QLineEdit* searchField() const { return m_searchField; }
    // The views now shown in the content and detail columns.
    QWidget* contentPage() const { return m_contentPage; }
    QWidget* detailPage() const { return m_detailPage; }

    // Shown again after a close, the window comes back where and as it was (maximized,
    // position, size): the window manager would otherwise place it anew.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a column shows; a page is made afresh, with its own state empty, when it changes.
    enum class ContentKind { gettingStarted, projects, tags, applications, websites, stats };
    enum class DetailKind { activities, projectChart };

    void buildToolbar();
    QWidget* buildSidebar();
    void selectSidebarRow();
    void readSidebarSelection();
    void updateSectionSymbols();
    void updateContentColumn();
    void updateDetailColumn();
    QWidget* makeGettingStartedHint();
    QWidget* makeUsagePage(UsagePageKind kind);
    EditorServices editorServices() const;
    ContentKind contentKind() const;

    ContentViewState& m_state;
    ContentViewController& m_controller;
    ProjectTreeViewModel& m_treeModel;
    QToolButton* m_newProjectButton = nullptr;
    DateBar* m_dateBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QSplitter* m_splitter = nullptr;
    QListWidget* m_sidebarList = nullptr;
    ProjectTreeView* m_treeView = nullptr;
    QList<QLabel*> m_sectionSymbols;
    QVBoxLayout* m_contentLayout = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QWidget* m_contentPage = nullptr;
    QWidget* m_detailPage = nullptr;
    ContentKind m_contentKind = ContentKind::gettingStarted;
    DetailKind m_detailKind = DetailKind::activities;
    QPointer<FloatingWindow> m_secondWindowController;
    QLabel* m_saveProblemLabel = nullptr;
    QList<QAction*> m_floatingWindowActions;
    QByteArray m_closedGeometry;
};

} // namespace vemo
