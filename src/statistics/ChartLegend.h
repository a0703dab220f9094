#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <utility>

class QLabel;

namespace vemo {

// A chart's legend below it: per name a swatch in the name's colour and the name as plain
// text, the entries in centred rows that wrap at the width (inside the contents margins), so
// that every name shows however many there are.
class ChartLegend final : public QWidget {
public:
    explicit ChartLegend(QWidget* parent = nullptr);

    // One entry per pair, in order; equal names are the caller's to fold.
    void setEntries(const QList<std::pair<QString, QColor>>& entries);
    QList<QLabel*> nameLabels() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the entries out in rows of `width` (moving them when `isPlacing`); returns the height.
    int layOut(int width, bool isPlacing) const;

    QList<QWidget*> m_entries;
};

} // namespace vemo
