#include "tree/FilterEditView.h"

#include "model/Clock.h"
#include "model/ProjectTreeViewModel.h"
#include "model/SharedHelpers.h"
#include "model/UsageEventSender.h"
#include "platform/ApplicationIcon.h"
#include "platform/DesktopEntries.h"
#include "storage/ActivityQueries.h"
#include "storage/ModelContext.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "tree/ApplicationChooser.h"
#include "tree/EditorForm.h"
#include "tree/TextRules.h"
#include "widgets/ColorAssets.h"
#include "widgets/ContentViewState.h"
#include "widgets/LayoutConstants.h"
#include "widgets/SymbolIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vemo {

namespace {

constexpr int kMaximumTagNameLength = 50;
constexpr int kMaximumExpressionLength = 500;
constexpr int kFieldWidth = 200;
constexpr int kPickerWidth = 80;
constexpr int kChosenIconSize = 32;
constexpr int kCachedIconSize = 15;

enum RuleIndex { titleRule, urlRule, titlePreprocessRule, urlPreprocessRule };

// The editable fields of a filter but its project, as one value: what a failed save puts back.
struct FilterFields {
    QString tagName, appName, appBundleId, matchExpressionOfTitle;
    bool isTitleRegexOn;
    QString matchExpressionOfUrl;
    bool isUrlRegexOn;
    qint64 logicalOperator, rating;
    bool isPreprocessTitleOn;
    QString regexOfPreprocessTitle;
    bool isPreprocessUrlOn;
    QString regexOfPreprocessUrl;
    QDateTime updatedAt;
};

FilterFields fieldsOf(const Filter& filter)
{
    return {filter.tagName(),
            filter.appName(),
            filter.appBundleId(),
            filter.matchExpressionOfTitle(),
            filter.isTitleRegexOn(),
            filter.matchExpressionOfUrl(),
            filter.isUrlRegexOn(),
            filter.logicalOperator(),
            filter.rating(),
            filter.isPreprocessTitleOn(),
            filter.regexOfPreprocessTitle(),
            filter.isPreprocessUrlOn(),
            filter.regexOfPreprocessUrl(),
            filter.updatedAt()};
}

void writeFields(Filter& filter, const FilterFields& fields)
{
    filter.setTagName(fields.tagName);
    filter.setAppName(fields.appName);
    filter.setAppBundleId(fields.appBundleId);
    filter.setMatchExpressionOfTitle(fields.matchExpressionOfTitle);
    filter.setIsTitleRegexOn(fields.isTitleRegexOn);
    filter.setMatchExpressionOfUrl(fields.matchExpressionOfUrl);
    filter.setIsUrlRegexOn(fields.isUrlRegexOn);
    filter.setLogicalOperator(fields.logicalOperator);
    filter.setRating(fields.rating);
    filter.setIsPreprocessTitleOn(fields.isPreprocessTitleOn);
    filter.setRegexOfPreprocessTitle(fields.regexOfPreprocessTitle);
    filter.setIsPreprocessUrlOn(fields.isPreprocessUrlOn);
    filter.setRegexOfPreprocessUrl(fields.regexOfPreprocessUrl);
    filter.setUpdatedAt(fields.updatedAt);
}

QLabel* groupLabel(const QString& text)
{
    QLabel* label = plainLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colorAsset(QStringLiteral("GroupLabelColor")));
    label->setPalette(palette);
    return label;
}

// The icon an entry names: an absolute file, or a name of the icon theme.
QIcon entryIcon(const AppEntry& entry)
{
    if (entry.icon.startsWith(QLatin1Char('/')))
        return QIcon(entry.icon);
    return QIcon::fromTheme(entry.icon);
}

} // namespace

FilterEditView::FilterEditView(ProjectTreeViewModel& treeModel, const QUuid& projectId, std::optional<QUuid> filterId,
                               std::function<void()> closeAction, ModelContext& modelContext, ContentViewState& state,
                               EditorServices services, QWidget* parent)
    : QWidget(parent),
      m_treeModel(treeModel),
      m_projectId(projectId),
      m_filterId(filterId),
      m_closeAction(std::move(closeAction)),
      m_modelContext(modelContext),
      m_state(state),
      m_services(std::move(services))
{
    buildForm();
}

FilterEditView::FilterEditView(ProjectTreeViewModel& treeModel, const QUuid& projectId, const FilterPrefill& prefill,
                               std::function<void()> closeAction, ModelContext& modelContext, ContentViewState& state,
                               EditorServices services, QWidget* parent)
    : FilterEditView(treeModel, projectId, std::nullopt, std::move(closeAction), modelContext, state,
                     std::move(services), parent)
{
    m_appName = prefill.appName;
    m_appBundleId = prefill.appBundleId;
    // Both switches are off: the texts are keywords and need no check.
    const QSignalBlocker title(m_rules[titleRule].field);
    const QSignalBlocker url(m_rules[urlRule].field);
    m_rules[titleRule].field->setText(prefill.matchExpressionOfTitle);
    m_rules[urlRule].field->setText(prefill.matchExpressionOfUrl);
    showApplication();
    updateControls();
}

void FilterEditView::buildForm()
{
    const int windowWidth = layout::filterEditWindowRect.width();
    const int labelWidth = layout::filterEditCenterRect.width();
    const int controlWidth = windowWidth - labelWidth;
    setFixedSize(layout::filterEditWindowRect.size());

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);

    // A combo box is read by its choice; it is named by the label it is the buddy of.
    const auto addRow = [&](const QString& label, QWidget* buddy = nullptr) {
        const FormRow row = makeFormRow(labelWidth, controlWidth);
        if (!label.isEmpty()) {
            auto* text = new QLabel(label);
            text->setBuddy(buddy);
            row.labelColumn->addWidget(text);
        }
        form->addWidget(row.row);
        return row;
    };
    const auto addHeader = [&](const QString& title, const QString& subtitle) {
        const FormRow row = makeFormRow(labelWidth, controlWidth);
        row.labelColumn->addWidget(groupLabel(title));
        if (!subtitle.isEmpty())
            row.controlColumn->addWidget(groupLabel(subtitle));
        row.controlColumn->addStretch();
        form->addWidget(row.row);
    };

    // The application row, with the default inset around it.
    form->addSpacing(10);
    const FormRow application = addRow(QString());
    m_applicationLabel = plainLabel(tr("Application"));
    m_applicationLabel->setAccessibleName(tr("Application"));
    m_applicationLabel->setFixedHeight(kChosenIconSize);
    application.labelColumn->addWidget(m_applicationLabel);
    m_appNameLabel = plainLabel(QString());
    m_appNameLabel->setAccessibleName(tr("Application"));
    application.controlColumn->addWidget(m_appNameLabel);
    m_selectButton = new QPushButton(tr("Select"));
    m_selectButton->setAccessibleName(tr("Select Application"));
    application.controlColumn->addWidget(m_selectButton);
    application.controlColumn->addStretch();
    form->addSpacing(4);

    const FormRow tagName = addRow(tr("Tag name"));
    m_tagNameField = new QLineEdit;
    m_tagNameField->setPlaceholderText(tr("(Required)"));
    m_tagNameField->setAccessibleName(tr("Tag name"));
    m_tagNameField->setFixedWidth(kFieldWidth);
    tagName.controlColumn->addWidget(m_tagNameField);
    tagName.controlColumn->addStretch();

    const auto addRule = [&](int index, const QString& label, const QString& accessibleName, bool isPreprocess) {
        const FormRow row = addRow(label);
        Rule& rule = m_rules[index];
        rule.isPreprocess = isPreprocess;
        rule.field = new QLineEdit;
        rule.field->setFixedWidth(kFieldWidth);
        rule.field->setAccessibleName(accessibleName);
        rule.toggle = new QCheckBox(tr("Regex"));
        rule.toggle->setAccessibleName(accessibleName + QLatin1Char(' ') + tr("Regex"));
        rule.mark = new QLabel;
        rule.mark->setPixmap(
            symbolIcon(QStringLiteral("exclamationmark.circle"), QColor(0xE0, 0x2D, 0x2D)).pixmap(16, 16));
        rule.mark->setAccessibleName(tr("Invalid regular expression"));
        rule.mark->setToolTip(tr("Invalid regular expression"));
        rule.mark->hide();
        row.controlColumn->addWidget(rule.field);
        row.controlColumn->addWidget(rule.toggle);
        row.controlColumn->addWidget(rule.mark);
        row.controlColumn->addStretch();
        connect(rule.field, &QLineEdit::textChanged, this, &FilterEditView::revalidate);
        connect(rule.toggle, &QCheckBox::toggled, this, &FilterEditView::revalidate);
    };

    addHeader(tr("Matching rules"), QString());
    addRule(titleRule, tr("Title"), tr("Title match"), false);
    m_operatorPicker = new QComboBox;
    const FormRow operatorRow = addRow(tr("Operator"), m_operatorPicker);
    m_operatorPicker->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
    m_operatorPicker->setFixedWidth(kPickerWidth);
    m_operatorPicker->setAccessibleName(tr("Operator"));
    operatorRow.controlColumn->addWidget(m_operatorPicker);
    operatorRow.controlColumn->addStretch();
    addRule(urlRule, tr("URL"), tr("URL match"), false);

    addHeader(tr("Productivity"), QString());
    m_ratingPicker = new QComboBox;
    const FormRow ratingRow = addRow(tr("Rating"), m_ratingPicker);
    for (int i = 0; i <= 10; ++i)
        m_ratingPicker->addItem(QString::number(i * 10) + QLatin1Char('%'), i * 10);
    m_ratingPicker->setFixedWidth(kPickerWidth);
    m_ratingPicker->setAccessibleName(tr("Rating"));
    ratingRow.controlColumn->addWidget(m_ratingPicker);
    ratingRow.controlColumn->addStretch();

    addHeader(tr("Pre-processing"), tr("(advanced options)"));
    addRule(titlePreprocessRule, tr("Title"), tr("Title pre-processing"), true);
    addRule(urlPreprocessRule, tr("URL"), tr("URL pre-processing"), true);
    form->addSpacing(20);
    form->addStretch();

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    form->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 10, 20, 20);
    m_deleteButton = makeDeleteButton();
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setAccessibleName(tr("Cancel"));
    buttons->addWidget(m_cancelButton);
    m_saveButton = new QPushButton(tr("Save"));
    m_saveButton->setAccessibleName(tr("Save"));
    m_saveButton->setDefault(true);
    buttons->addWidget(m_saveButton);
    form->addLayout(buttons);

    connect(m_selectButton, &QPushButton::clicked, this, &FilterEditView::selectApplication);
    connect(m_tagNameField, &QLineEdit::textChanged, this, &FilterEditView::updateControls);
    connect(m_operatorPicker, &QComboBox::activated, this, [this](int index) {
        m_logicalOperator = index;
        updateControls();
    });
    connect(m_ratingPicker, &QComboBox::activated, this, [this](int index) {
        m_rating = m_ratingPicker->itemData(index).toLongLong();
        updateControls();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &FilterEditView::finish);
    connect(m_saveButton, &QPushButton::clicked, this, &FilterEditView::saveFilter);
    connect(m_deleteButton, &QPushButton::clicked, this, &FilterEditView::deleteFilter);
    showApplication();
    updateControls();
}

void FilterEditView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_isLoaded)
        loadFilter();
}

void FilterEditView::loadFilter()
{
    m_isLoaded = true;
    if (m_filterId) {
        if (FilterPtr filter = fetchFilter(*m_filterId, m_modelContext)) {
            m_targetFilter = filter;
            m_tagNameField->setText(filter->tagName());
            m_appName = filter->appName();
            m_appBundleId = filter->appBundleId();
            m_rules[titleRule].field->setText(filter->matchExpressionOfTitle());
            m_rules[titleRule].toggle->setChecked(filter->isTitleRegexOn());
            m_rules[urlRule].field->setText(filter->matchExpressionOfUrl());
            m_rules[urlRule].toggle->setChecked(filter->isUrlRegexOn());
            m_logicalOperator = filter->logicalOperator();
            m_rating = filter->rating();
            m_rules[titlePreprocessRule].toggle->setChecked(filter->isPreprocessTitleOn());
            m_rules[titlePreprocessRule].field->setText(filter->regexOfPreprocessTitle());
            m_rules[urlPreprocessRule].toggle->setChecked(filter->isPreprocessUrlOn());
            m_rules[urlPreprocessRule].field->setText(filter->regexOfPreprocessUrl());
            m_isNameChangeOnly = filter->isNameChangeOnly();
        }
    }
    const auto icon =
        m_services.applicationIcon ? m_services.applicationIcon(m_appBundleId) : applicationIcon(m_appBundleId);
    if (icon)
        m_appIconImage = *icon;
    showApplication();
    updateControls();
    if (m_services.usageEvents)
        m_services.usageEvents->send(QStringLiteral("Open Filter Editor"));
}

// A new filter is stored trimmed: its rules look at what will be stored.
QString FilterEditView::textForRules(const QString& text) const { return m_filterId ? text : trimmedText(text); }

void FilterEditView::revalidate()
{
    bool isAll = true;
    for (Rule& rule : m_rules) {
        rule.isValid = !rule.toggle->isChecked() || isValidRegex(textForRules(rule.field->text()));
        isAll = isAll && rule.isValid;
    }
    m_isValidRegexAll = isAll;
    updateControls();
}

bool FilterEditView::isInputValid() const
{
    const int tagLength = graphemeCount(m_tagNameField->text());
    if (tagLength < 1 || tagLength > kMaximumTagNameLength || textForRules(m_tagNameField->text()).isEmpty())
        return false;
    if (m_appName.isEmpty())
        return false;
    for (const Rule& rule : m_rules) {
        if (graphemeCount(rule.field->text()) > kMaximumExpressionLength)
            return false;
    }
    return true;
}

void FilterEditView::updateControls()
{
    const bool isEditable = !m_isNameChangeOnly;
    m_selectButton->setEnabled(isEditable);
    m_operatorPicker->setEnabled(isEditable);
    for (Rule& rule : m_rules) {
        rule.toggle->setEnabled(isEditable);
        rule.field->setEnabled(isEditable && (!rule.isPreprocess || rule.toggle->isChecked()));
        const bool isOn = rule.toggle->isChecked();
        rule.field->setPlaceholderText(isOn                ? tr("regular expression")
                                       : rule.isPreprocess ? QString()
                                                           : tr("single keyword"));
        rule.mark->setVisible(!rule.isValid);
    }
    m_operatorPicker->setCurrentIndex(m_logicalOperator == 0 || m_logicalOperator == 1 ? int(m_logicalOperator) : -1);
    m_ratingPicker->setCurrentIndex(m_ratingPicker->findData(m_rating));
    m_deleteButton->setVisible(m_filterId && !m_isNameChangeOnly);
    m_saveButton->setEnabled(isInputValid() && m_isValidRegexAll);
}

void FilterEditView::showApplication()
{
    if (m_appName.isEmpty()) {
        m_applicationLabel->setPixmap(QPixmap());
        m_applicationLabel->setText(tr("Application"));
        m_appNameLabel->setText(tr("(Required)"));
        QPalette palette = m_appNameLabel->palette();
        palette.setColor(QPalette::WindowText, colorAsset(QStringLiteral("GroupLabelColor")));
        m_appNameLabel->setPalette(palette);
        return;
    }
    const QIcon icon = m_appIconImage.isNull() ? symbolIcon(QStringLiteral("questionmark.app.dashed")) : m_appIconImage;
    m_applicationLabel->setPixmap(icon.pixmap(kChosenIconSize, kChosenIconSize));
    m_appNameLabel->setPalette(palette());
    m_appNameLabel->setText(m_appName);
    m_appNameLabel->setToolTip(QStringLiteral("<p style='white-space:pre'>") + m_appName.toHtmlEscaped()
                               + QStringLiteral("</p>"));
}

void FilterEditView::selectApplication()
{
    const std::optional<QString> path =
        m_services.chooseApplication ? m_services.chooseApplication(this) : chooseDesktopApplication(this);
    if (!path)
        return;
    const std::optional<AppEntry> entry = readDesktopEntryFile(*path);
    if (!entry)
        return;
    m_appBundleId = entry->bundleId;
    m_appName = entry->name;
    m_appIconImage = entryIcon(*entry);
    showApplication();
    updateControls();
}

void FilterEditView::saveFilter()
{
    const QString tagName = m_tagNameField->text();
    const QString title = m_rules[titleRule].field->text();
    const QString url = m_rules[urlRule].field->text();
    const QString preprocessTitle = m_rules[titlePreprocessRule].field->text();
    const QString preprocessUrl = m_rules[urlPreprocessRule].field->text();
    const bool isTitleRegexOn = m_rules[titleRule].toggle->isChecked();
    const bool isUrlRegexOn = m_rules[urlRule].toggle->isChecked();
    const bool isPreprocessTitleOn = m_rules[titlePreprocessRule].toggle->isChecked();
    const bool isPreprocessUrlOn = m_rules[urlPreprocessRule].toggle->isChecked();
    if (!m_filterId) {
        auto filter = std::make_shared<Filter>(
            m_projectId, trimmedText(tagName), m_appName, m_appBundleId, trimmedText(title), isTitleRegexOn,
            trimmedText(url), isUrlRegexOn, m_logicalOperator, m_rating, isPreprocessTitleOn,
            trimmedText(preprocessTitle), isPreprocessUrlOn, trimmedText(preprocessUrl));
        m_modelContext.insert(filter);
        FilterTreeItem item;
        item.id = filter->id();
        item.name = filter->tagName();
        item.duration = 0;
        item.isToggled = true;
        m_treeModel.appendFilter(m_projectId, item);
        updateAppIcon();
        finish();
        return;
    }
    if (!m_targetFilter || !m_modelContext.beginWriting()) {
        finish();
        return;
    }
    const FilterFields before = fieldsOf(*m_targetFilter);
    writeFields(*m_targetFilter,
                {tagName, m_appName, m_appBundleId, title, isTitleRegexOn, url, isUrlRegexOn, m_logicalOperator,
                 m_rating, isPreprocessTitleOn, preprocessTitle, isPreprocessUrlOn, preprocessUrl, currentMoment()});
    if (!m_modelContext.save()) {
        // The context printed why. Nothing of this edit may reach the store with a later save.
        writeFields(*m_targetFilter, before);
        finish();
        return;
    }
    m_treeModel.renameFilter(m_projectId, m_targetFilter->id(), tagName);
    updateAppIcon();
    finish();
}

void FilterEditView::deleteFilter()
{
    if (!m_targetFilter) {
        finish();
        return;
    }
    const QUuid id = m_targetFilter->id();
    vemo::deleteFilter(id, m_modelContext);
    deleteActivities(OfFilter{id}, m_modelContext);
    deleteTagUsages(OfFilter{id}, m_modelContext);
    deleteAppUsages(OfFilter{id}, m_modelContext);
    deleteWebUsages(OfFilter{id}, m_modelContext);
    m_treeModel.removeFilter(m_projectId, id);
    finish();
}

void FilterEditView::updateAppIcon()
{
    if (m_state.appIcons().contains(m_appBundleId))
        return;
    const auto icon =
        m_services.applicationIcon ? m_services.applicationIcon(m_appBundleId) : applicationIcon(m_appBundleId);
    if (!icon || icon->isNull())
        return;
    QImage image(kCachedIconSize, kCachedIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, kCachedIconSize, kCachedIconSize),
                       icon->pixmap(QSize(kApplicationIconSize, kApplicationIconSize)));
    painter.end();
    QHash<QString, QImage> icons = m_state.appIcons();
    icons.insert(m_appBundleId, image);
    m_state.setAppIcons(icons);
}

void FilterEditView::finish()
{
    if (m_closeAction)
        m_closeAction();
}

} // namespace vemo
