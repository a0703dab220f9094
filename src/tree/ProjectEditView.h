#pragma once

#include "model/Records.h"
#include "tree/EditorServices.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vemo {

class ModelContext;
class ProjectTreeViewModel;

// The project editor: names a new project, renames, archives or unarchives one, or deletes it
// with everything recorded for it. It changes the store through the model context and keeps the
// tree in step in place; every Save, Cancel and Delete ends with `closeAction`, which the opener
// supplies (it closes the window and, for the tree's windows, saves the tree).
class ProjectEditView final : public QWidget {
    Q_OBJECT

public:
    // No `projectId`: a new project.
    ProjectEditView(ProjectTreeViewModel& treeModel, std::optional<QUuid> projectId, std::function<void()> closeAction,
                    ModelContext& modelContext, EditorServices services = {}, QWidget* parent = nullptr);

    // Fills the form from the stored project and sends the usage event; runs when first shown.
    void loadProject();
    // 1 to 30 user-perceived characters, as typed.
    bool isValidName() const;
    void saveProject();
    void deleteProject();

    QLineEdit* nameField() const { return m_nameField; }
    QCheckBox* archiveToggle() const { return m_archiveToggle; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // Shown only for a stored project that is not the built-in one.
    QPushButton* deleteButton() const { return m_deleteButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateControls();
    void finish();

    ProjectTreeViewModel& m_treeModel;
    std::optional<QUuid> m_projectId;
    std::function<void()> m_closeAction;
    ModelContext& m_modelContext;
    EditorServices m_services;
    ProjectPtr m_targetProject;
    bool m_isNameChangeOnly = false;
    bool m_isLoaded = false;
    QLineEdit* m_nameField = nullptr;
    QCheckBox* m_archiveToggle = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace vemo
