#include "tree/EditorForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vemo {

FormRow makeFormRow(int labelWidth, int controlWidth)
{
    FormRow form;
    form.row = new QWidget;
    auto* layout = new QHBoxLayout(form.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QWidget;
    label->setFixedWidth(labelWidth);
    form.labelColumn = new QHBoxLayout(label);
    form.labelColumn->setContentsMargins(0, 0, 8, 0);
    form.labelColumn->addStretch();
    auto* control = new QWidget;
    control->setFixedWidth(controlWidth);
    form.controlColumn = new QHBoxLayout(control);
    form.controlColumn->setContentsMargins(0, 0, 0, 0);
    form.controlColumn->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(control);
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
