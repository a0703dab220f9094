#include "tree/EditorForm.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vemo {

FormRow makeFormRow(int labelWidth, int controlWidth)
{
    // Both columns are layouts of the one row widget, not widgets of their own: a label and the
    // control it names are then siblings, which the label's buddy relation needs.
    FormRow form;
    form.row = new QWidget;
    form.row->setFixedWidth(labelWidth + controlWidth);
    auto* layout = new QGridLayout(form.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setColumnMinimumWidth(0, labelWidth);
    layout->setColumnMinimumWidth(1, controlWidth);
    form.labelColumn = new QHBoxLayout;
    form.labelColumn->setContentsMargins(0, 0, 8, 0);
    form.labelColumn->addStretch();
    form.controlColumn = new QHBoxLayout;
    form.controlColumn->setContentsMargins(0, 0, 0, 0);
    form.controlColumn->setSpacing(6);
    layout->addLayout(form.labelColumn, 0, 0);
    layout->addLayout(form.controlColumn, 0, 1);
    return form;
}

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* makeDeleteButton()
{
    auto* button = new QPushButton(QCoreApplication::translate("vemo::Editor", "Delete"));
    button->setAccessibleName(button->text());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(0xE0, 0x2D, 0x2D));
    button->setPalette(palette);
    return button;
}

} // namespace vemo
