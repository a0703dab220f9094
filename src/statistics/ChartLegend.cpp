#include "statistics/ChartLegend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

namespace vemo {

namespace {

constexpr int kColumnSpacing = 12;
constexpr int kRowSpacing = 2;
constexpr int kSwatchSize = 8;

} // namespace

ChartLegend::ChartLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLegend"));
    setAccessibleName(tr("Legend"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChartLegend::setEntries(const QList<std::pair<QString, QColor>>& entries)
{
    qDeleteAll(m_entries);
    m_entries.clear();
    for (const auto& [name, colour] : entries) {
        auto* entry = new QWidget(this);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        QPixmap swatch(kSwatchSize, kSwatchSize);
        swatch.fill(colour);
        auto* swatchLabel = new QLabel;
        swatchLabel->setPixmap(swatch);
        row->addWidget(swatchLabel);
        auto* nameLabel = new QLabel(name);
        nameLabel->setObjectName(QStringLiteral("legendName"));
        nameLabel->setTextFormat(Qt::PlainText);
        row->addWidget(nameLabel);
        entry->show();
        m_entries.append(entry);
    }
    updateGeometry();
    layOut(width(), true);
}

QList<QLabel*> ChartLegend::nameLabels() const { return findChildren<QLabel*>(QStringLiteral("legendName")); }

int ChartLegend::layOut(int width, bool isPlacing) const
{
    const QMargins margins = contentsMargins();
    const int room = std::max(1, width - margins.left() - margins.right());
    // Rows of entries as many as fit, each row centred.
    QList<QList<QWidget*>> rows{{}};
    int rowWidth = 0;
    for (QWidget* entry : m_entries) {
        const int entryWidth = entry->sizeHint().width();
        if (!rows.back().isEmpty() && rowWidth + kColumnSpacing + entryWidth > room) {
            rows.append(QList<QWidget*>());
            rowWidth = 0;
        }
        rowWidth += (rows.back().isEmpty() ? 0 : kColumnSpacing) + entryWidth;
        rows.back().append(entry);
    }
    int y = margins.top();
    for (const QList<QWidget*>& row : rows) {
        if (row.isEmpty())
            continue;
        int used = -kColumnSpacing;
        int height = 0;
        for (QWidget* entry : row) {
            used += kColumnSpacing + entry->sizeHint().width();
            height = std::max(height, entry->sizeHint().height());
        }
        int x = margins.left() + std::max(0, (room - used) / 2);
        for (QWidget* entry : row) {
            if (isPlacing)
                entry->setGeometry(QRect(QPoint(x, y), entry->sizeHint()));
            x += entry->sizeHint().width() + kColumnSpacing;
        }
        y += height + kRowSpacing;
    }
    return m_entries.isEmpty() ? margins.top() + margins.bottom() : y - kRowSpacing + margins.bottom();
}

int ChartLegend::heightForWidth(int width) const { return layOut(width, false); }

QSize ChartLegend::sizeHint() const
{
    int width = contentsMargins().left() + contentsMargins().right() - kColumnSpacing;
    for (QWidget* entry : m_entries)
        width += entry->sizeHint().width() + kColumnSpacing;
    return {std::max(0, width), heightForWidth(this->width())};
}

QSize ChartLegend::minimumSizeHint() const
{
    int widest = 0;
    for (QWidget* entry : m_entries)
        widest = std::max(widest, entry->sizeHint().width());
    widest += contentsMargins().left() + contentsMargins().right();
    return {widest, heightForWidth(std::max(widest, width()))};
}

void ChartLegend::resizeEvent(QResizeEvent*) { layOut(width(), true); }

} // namespace vemo
