#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QUuid>

#include <functional>
#include <optional>

namespace vemo {

class ProjectTreeViewModel;

// The sidebar tree as an item model over the shared ProjectTreeViewModel: one root row, the
// projects below it (a project's row is its offset in `projects`, archived ones included; the
// view hides those it does not show) and each project's filters below it. One column. It
// follows the tree model's fine-grained signals, so value changes are dataChanged and moves
// keep the persistent indexes; only a load or rebuild resets it.
//
// Drag and drop moves rows among their siblings only: projects among projects, filters within
// their project. A drop onto a row, into another parent or of the root is refused; a drop that
// is taken saves the tree.
class ProjectTreeItemModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class Kind { root, project, filter };
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid of the tree item
        KindRole,                  // int(Kind)
        DurationRole,              // qint64 seconds (the root: the tree's total)
        DurationTextRole,          // the shared duration text
        NameIdentifierRole,        // "Edit_TOP", "Edit_" + name
        DurationIdentifierRole,    // "Duration_TOP", "Duration_" + name
        IsArchivedRole,            // projects only
    };

    explicit ProjectTreeItemModel(ProjectTreeViewModel& treeModel, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    Kind kind(const QModelIndex& index) const;
    QUuid id(const QModelIndex& index) const;
    QModelIndex rootIndex() const { return index(0, 0); }
    QModelIndex projectIndex(int row) const { return index(row, 0, rootIndex()); }
    // The row with this id (root, project or filter), or an invalid index.
    QModelIndex indexOf(const QUuid& id) const;

    // Called after a taken drop (the tree view saves the tree there).
    void setDropAction(std::function<void()> action) { m_afterDrop = std::move(action); }

private:
    // What a drag carries: the rows' parent (-1: the root's children) and the rows.
    struct DraggedRows {
        int parentProject = -2;
        QList<int> rows;
    };
    std::optional<DraggedRows> decode(const QMimeData* data) const;
    void forgetMovingIndexes();
    void restoreMovedIndexes();
    void emitAllDurationsChanged();

    // A filter index carries a key of its project that stays when projects move or go.
    quintptr projectKey(const QUuid& projectId) const;
    int projectRowOfKey(quintptr key) const;

    ProjectTreeViewModel& m_treeModel;
    mutable QHash<QUuid, quintptr> m_keyById;
    mutable QHash<quintptr, QUuid> m_idByKey;
    std::function<void()> m_afterDrop;
    QModelIndexList m_movingIndexes;
    QList<QUuid> m_movingIds;
};

} // namespace vemo
