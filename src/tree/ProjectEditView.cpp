#include "tree/ProjectEditView.h"

#include "model/Clock.h"
#include "model/ProjectTreeViewModel.h"
#include "model/UsageEventSender.h"
#include "storage/ActivityQueries.h"
#include "storage/ModelContext.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "tree/EditorForm.h"
#include "tree/TextRules.h"
#include "widgets/LayoutConstants.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vemo {

namespace {
constexpr int kMaximumNameLength = 30;
constexpr int kNameFieldWidth = 150;
} // namespace

ProjectEditView::ProjectEditView(ProjectTreeViewModel& treeModel, std::optional<QUuid> projectId,
                                 std::function<void()> closeAction, ModelContext& modelContext, EditorServices services,
                                 QWidget* parent)
    : QWidget(parent),
      m_treeModel(treeModel),
      m_projectId(projectId),
      m_closeAction(std::move(closeAction)),
      m_modelContext(modelContext),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("ProjectEditView"));
    const int windowWidth = layout::projectEditWindowRect.width();
    const int labelWidth = layout::projectEditCenterRect.width();
    setFixedSize(layout::projectEditWindowRect.size());

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addSpacing(12);

    const FormRow nameRow = makeFormRow(labelWidth, windowWidth - labelWidth);
    nameRow.labelColumn->addWidget(new QLabel(tr("Project name")));
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("ProjectNameField"));
    m_nameField->setAccessibleName(tr("Project name"));
    m_nameField->setFixedWidth(kNameFieldWidth);
    nameRow.controlColumn->addWidget(m_nameField);
    nameRow.controlColumn->addStretch();
    form->addWidget(nameRow.row);

    const FormRow archiveRow = makeFormRow(labelWidth, windowWidth - labelWidth);
    archiveRow.labelColumn->addWidget(new QLabel(tr("Archive")));
    m_archiveToggle = new QCheckBox(tr("Yes"));
    m_archiveToggle->setObjectName(QStringLiteral("ProjectArchiveToggle"));
    m_archiveToggle->setAccessibleName(tr("Archive"));
    archiveRow.controlColumn->addWidget(m_archiveToggle);
    archiveRow.controlColumn->addStretch();
    form->addWidget(archiveRow.row);
    form->addSpacing(30);
    form->addStretch();

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    form->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 10, 20, 20);
    m_deleteButton = makeDeleteButton();
    m_deleteButton->setObjectName(QStringLiteral("ProjectDeleteButton"));
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setAccessibleName(tr("Cancel"));
    buttons->addWidget(m_cancelButton);
    m_saveButton = new QPushButton(tr("Save"));
    m_saveButton->setObjectName(QStringLiteral("ProjectSaveButton"));
    m_saveButton->setAccessibleName(tr("Save"));
    m_saveButton->setDefault(true);
    buttons->addWidget(m_saveButton);
    form->addLayout(buttons);

    connect(m_nameField, &QLineEdit::textChanged, this, &ProjectEditView::updateControls);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProjectEditView::finish);
    connect(m_saveButton, &QPushButton::clicked, this, &ProjectEditView::saveProject);
    connect(m_deleteButton, &QPushButton::clicked, this, &ProjectEditView::deleteProject);
    updateControls();
}

void ProjectEditView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_isLoaded)
        loadProject();
}

void ProjectEditView::loadProject()
{
    m_isLoaded = true;
    if (m_projectId) {
        if (ProjectPtr project = fetchProject(*m_projectId, m_modelContext)) {
            m_targetProject = project;
            m_nameField->setText(project->projectName());
            m_isNameChangeOnly = project->isNameChangeOnly();
            m_archiveToggle->setChecked(project->isArchived());
        }
    }
    updateControls();
    if (m_services.usageEvents)
        m_services.usageEvents->send(QStringLiteral("Open Project Editor"));
}

bool ProjectEditView::isValidName() const
{
    const int length = graphemeCount(m_nameField->text());
    return length >= 1 && length <= kMaximumNameLength;
}

void ProjectEditView::updateControls()
{
    // A new project cannot start archived; the built-in one is never archived or deleted.
    m_archiveToggle->setEnabled(m_projectId && !m_isNameChangeOnly);
    m_deleteButton->setVisible(m_projectId && !m_isNameChangeOnly);
    m_saveButton->setEnabled(isValidName());
}

void ProjectEditView::saveProject()
{
    const QString name = m_nameField->text();
    const bool isArchived = m_archiveToggle->isChecked();
    if (!m_projectId) {
        auto project = std::make_shared<Project>(name, isArchived);
        m_modelContext.insert(project);
        ProjectTreeItem item;
        item.id = project->id();
        item.name = project->projectName();
        item.duration = 0;
        item.isExpanded = true;
        item.isArchived = false;
        item.isToggled = true;
        m_treeModel.appendProject(item);
        finish();
        return;
    }
    if (!m_targetProject) {
        finish();
        return;
    }
    // The context prints why it cannot write; the edit then goes nowhere.
    if (!m_modelContext.beginWriting()) {
        finish();
        return;
    }
    const QString oldName = m_targetProject->projectName();
    const bool oldIsArchived = m_targetProject->isArchived();
    const QDateTime oldUpdatedAt = m_targetProject->updatedAt();
    m_targetProject->setProjectName(name);
    m_targetProject->setIsArchived(isArchived);
    m_targetProject->setUpdatedAt(currentMoment());
    if (!m_modelContext.save()) {
        // The context printed why. Nothing of this edit may reach the store with a later save.
        m_targetProject->setProjectName(oldName);
        m_targetProject->setIsArchived(oldIsArchived);
        m_targetProject->setUpdatedAt(oldUpdatedAt);
        finish();
        return;
    }
    m_treeModel.updateProject(m_targetProject->id(), name, isArchived);
    finish();
}

void ProjectEditView::deleteProject()
{
    if (!m_targetProject) {
        finish();
        return;
    }
    const QUuid id = m_targetProject->id();
    vemo::deleteProject(id, m_modelContext);
    deleteFilters(OfProject{id}, m_modelContext);
    deleteActivities(OfProject{id}, m_modelContext);
    deleteTagUsages(OfProject{id}, m_modelContext);
    deleteAppUsages(OfProject{id}, m_modelContext);
    deleteWebUsages(OfProject{id}, m_modelContext);
    m_treeModel.removeProject(id);
    finish();
}

void ProjectEditView::finish()
{
    if (m_closeAction)
        m_closeAction();
}

} // namespace vemo
