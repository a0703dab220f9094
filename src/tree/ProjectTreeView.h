#pragma once

#include "tree/EditorServices.h"
#include "tree/ProjectTreeItemModel.h"

#include <QTreeView>
#include <QUuid>

#include <optional>

class QMenu;

namespace vemo {

class ApplicationSettings;
class ContentViewState;
class FloatingWindow;
class ModelContext;
class ProjectTreeViewModel;

// The sidebar tree: the root row "Projects", the projects below it and their filters. Its
// selection is the state's selectedItems (any number of rows); clicking empty space clears
// it, a right click opens the row's menu without touching it. Archived projects are hidden
// rows unless the tree shows them. Rows are dragged among their siblings. After a load or a
// rebuild the selection comes back from selectedItems and the expansion from the items.
class ProjectTreeView final : public QTreeView {
    Q_OBJECT

public:
    // The tree is saved into `settings`.
    ProjectTreeView(ProjectTreeViewModel& treeModel, ContentViewState& state, ModelContext& modelContext,
                    ApplicationSettings& settings, EditorServices services = {}, QWidget* parent = nullptr);

    ProjectTreeItemModel* itemModel() const { return m_itemModel; }
    // The menu of a row, as a right click on it shows it; the caller owns it.
    QMenu* makeMenu(const QModelIndex& index);
    // The model index of the row with this id, or an invalid one.
    QModelIndex indexOf(const QUuid& id) const { return m_itemModel->indexOf(id); }

    // The editors the rows' menus open, each in a window of its own. Their close action closes
    // the window, saves the tree and toggles forceUpdate.
    FloatingWindow* openProjectWindow(std::optional<QUuid> projectId);
    FloatingWindow* openFilterWindow(const QUuid& projectId, std::optional<QUuid> filterId);

signals:
    // The rows' menu entries that open an editor.
    void newProjectRequested();
    void editProjectRequested(const QUuid& projectId);
    void newFilterRequested(const QUuid& projectId);
    void editFilterRequested(const QUuid& projectId, const QUuid& filterId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void readSelection();
    void showSelection();
    void showExpansion();
    void showArchivedRows();
    void showRow(int projectRow);
    void showArchivedChanged();
    void closeEditorWindow();

    ProjectTreeViewModel& m_treeModel;
    ContentViewState& m_state;
    ModelContext& m_modelContext;
    ApplicationSettings& m_settings;
    EditorServices m_services;
    ProjectTreeItemModel* m_itemModel = nullptr;
    bool m_isProjectExpanded = true;
    bool m_isShowingSelection = false;
};

} // namespace vemo
