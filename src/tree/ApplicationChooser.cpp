#include "tree/ApplicationChooser.h"

#include "platform/ApplicationIcon.h"
#include "platform/DesktopEntries.h"
#include "tree/EditorForm.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vemo {

namespace {
constexpr int kPathRole = Qt::UserRole + 1;
constexpr QSize kChooserSize(380, 440);
} // namespace

ApplicationChooser::ApplicationChooser(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Select Application"));
    resize(kChooserSize);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget;
    m_list->setAccessibleName(tr("Applications"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(24, 24));
    layout->addWidget(m_list);

    QStringList seen;
    QList<std::pair<QString, QString>> entries; // name, path
    for (const QString& bundleId : listInstalledAppBundleIds()) {
        if (seen.contains(bundleId))
            continue;
        seen.append(bundleId);
        const QString path = desktopEntryPath(bundleId);
        if (const auto entry = path.isEmpty() ? std::nullopt : readDesktopEntryFile(path))
            entries.append({entry->name, path});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [name, path] : entries) {
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(kPathRole, path);
        const std::optional<AppEntry> entry = readDesktopEntryFile(path);
        if (const auto icon = entry ? applicationIcon(entry->bundleId) : std::nullopt)
            item->setIcon(*icon);
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* other = buttons->addButton(tr("Other…"), QDialogButtonBox::ActionRole);
    other->setAccessibleName(tr("Choose a desktop entry file"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(cancel->text());
    QPushButton* select = buttons->addButton(tr("Select"), QDialogButtonBox::AcceptRole);
    select->setAccessibleName(tr("Select"));
    select->setEnabled(false);
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::currentItemChanged, this,
            [select](QListWidgetItem* item) { select->setEnabled(item); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(other, &QPushButton::clicked, this, &ApplicationChooser::chooseFile);
    connect(this, &QDialog::accepted, this, [this] {
        if (m_chosenPath.isEmpty() && m_list->currentItem())
            m_chosenPath = m_list->currentItem()->data(kPathRole).toString();
    });
}

void ApplicationChooser::chooseFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Select Application"), QString(), tr("Desktop entries (*.desktop)"));
    if (path.isEmpty())
        return;
    m_chosenPath = path;
    accept();
}

std::optional<QString> chooseDesktopApplication(QWidget* parent)
{
    ApplicationChooser chooser(parent);
    if (chooser.exec() != QDialog::Accepted || chooser.chosenPath().isEmpty())
        return std::nullopt;
    return chooser.chosenPath();
}

} // namespace vemo
