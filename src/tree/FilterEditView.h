#pragma once

#include "model/Records.h"
#include "tree/EditorServices.h"

#include <QIcon>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemo {

class ContentViewState;
class ModelContext;
class ProjectTreeViewModel;

// What a new filter starts with when it is made from something recorded.
struct FilterPrefill {
    QString appName;
    QString appBundleId;
    QString matchExpressionOfTitle;
    QString matchExpressionOfUrl;
};

// The filter editor: the application, the tag name, the matching rules, the rating and the
// pre-processing of one filter, new or stored. It changes the store through the model context,
// keeps the tree in step in place and adds the application's icon to the state's icons after a
// save; every Save, Cancel and Delete ends with `closeAction`, which the opener supplies.
//
// A new filter is stored trimmed, so its rules are checked on the trimmed texts: a tag name of
// blanks only, or an expression that is valid only with its trailing blank, keeps Save off.
class FilterEditView final : public QWidget {
    Q_OBJECT

public:
    // A new filter of `projectId` (no `filterId`) or the stored one with `filterId`.
    FilterEditView(ProjectTreeViewModel& treeModel, const QUuid& projectId, std::optional<QUuid> filterId,
                   std::function<void()> closeAction, ModelContext& modelContext, ContentViewState& state,
                   EditorServices services = {}, QWidget* parent = nullptr);
    // A new filter of `projectId` starting with the application and the two expressions, both
    // taken as single keywords.
    FilterEditView(ProjectTreeViewModel& treeModel, const QUuid& projectId, const FilterPrefill& prefill,
                   std::function<void()> closeAction, ModelContext& modelContext, ContentViewState& state,
                   EditorServices services = {}, QWidget* parent = nullptr);

    // Fills the form from the stored filter, finds the application's icon and sends the usage
    // event; runs when first shown.
    void loadFilter();
    bool isInputValid() const;
    bool isValidRegexAll() const { return m_isValidRegexAll; }
    void saveFilter();
    void deleteFilter();
    // Asks for an application (the chooser of `services`) and takes it when it is one.
    void selectApplication();

    // The controls, for tests.
    QLabel* applicationLabel() const { return m_applicationLabel; }
    QLabel* applicationNameLabel() const { return m_appNameLabel; }
    QPushButton* selectButton() const { return m_selectButton; }
    QLineEdit* tagNameField() const { return m_tagNameField; }
    // Title, URL, title pre-processing, URL pre-processing.
    QLineEdit* expressionField(int rule) const { return m_rules[rule].field; }
    QCheckBox* regexToggle(int rule) const { return m_rules[rule].toggle; }
    QLabel* invalidMark(int rule) const { return m_rules[rule].mark; }
    QComboBox* operatorPicker() const { return m_operatorPicker; }
    QComboBox* ratingPicker() const { return m_ratingPicker; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QString appName() const { return m_appName; }
    QString appBundleId() const { return m_appBundleId; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Rule {
        QLineEdit* field = nullptr;
        QCheckBox* toggle = nullptr;
        QLabel* mark = nullptr;
        bool isPreprocess = false;
        bool isValid = true;
    };

    void buildForm();
    void revalidate();
    void updateControls();
    void showApplication();
    void updateAppIcon();
    QString textForRules(const QString& text) const;
    void finish();

    ProjectTreeViewModel& m_treeModel;
    QUuid m_projectId;
    std::optional<QUuid> m_filterId;
    std::function<void()> m_closeAction;
    ModelContext& m_modelContext;
    ContentViewState& m_state;
    EditorServices m_services;
    FilterPtr m_targetFilter;
    QIcon m_appIconImage;
    QString m_appName;
    QString m_appBundleId;
    // Kept as loaded unless a picker is used: a stored value without an option stays.
    qint64 m_logicalOperator = 0;
    qint64 m_rating = 0;
    bool m_isNameChangeOnly = false;
    bool m_isValidRegexAll = true;
    bool m_isLoaded = false;

    QLabel* m_applicationLabel = nullptr;
    QLabel* m_appNameLabel = nullptr;
    QPushButton* m_selectButton = nullptr;
    QLineEdit* m_tagNameField = nullptr;
    Rule m_rules[4];
    QComboBox* m_operatorPicker = nullptr;
    QComboBox* m_ratingPicker = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace vemo
