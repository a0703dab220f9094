#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QToolButton;

namespace vemo {

class ContentViewState;

// The toolbar's date bar: record/pause, day back ("DayBackButton"), the range (which opens the
// date-range window), day forward ("DayForwardButton") and refresh. It keeps nothing of its
// own: the symbols, the range text and whether day forward is enabled follow the state.
class DateBar final : public QWidget {
    Q_OBJECT

public:
    explicit DateBar(ContentViewState& state, QWidget* parent = nullptr);

    QToolButton* captureButton() const { return m_capture; }
    QToolButton* dayBackButton() const { return m_dayBack; }
    QToolButton* rangeButton() const { return m_range; }
    QToolButton* dayForwardButton() const { return m_dayForward; }
    QToolButton* refreshButton() const { return m_refresh; }

    // Brings the buttons up to date with the state and the current moment: day forward is
    // disabled while the range ends today.
    void updateFromState();

    // The range button's text from the two formatted ends: " a " for equal texts, else
    // " a - b ".
    static QString dateRangeLabel(const QString& minText, const QString& maxText);
    // The red of the record/pause symbol.
    static QColor captureColor();

signals:
    void captureClicked();
    void dayBackClicked();
    void rangeClicked();
    void dayForwardClicked();
    void refreshClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ContentViewState& m_state;
    QToolButton* m_capture;
    QToolButton* m_dayBack;
    QToolButton* m_range;
    QToolButton* m_dayForward;
    QToolButton* m_refresh;
};

} // namespace vemo
