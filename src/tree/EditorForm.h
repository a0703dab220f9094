#pragma once

#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace vemo {

// The editors' shared pieces: two-column rows (a label column of fixed width, its content at
// the trailing edge, and the control column with the rest, its content at the leading edge),
// the red Delete button and the default-looking Save button.
struct FormRow {
    QWidget* row = nullptr;
    QHBoxLayout* labelColumn = nullptr;
    QHBoxLayout* controlColumn = nullptr;
};
FormRow makeFormRow(int labelWidth, int controlWidth);
// A label of plain text: what it shows is never taken for markup.
QLabel* plainLabel(const QString& text);
QPushButton* makeDeleteButton();

} // namespace vemo
