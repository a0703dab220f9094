#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace vemo {

// The sidebar sections, in their order.
enum class MenuType : int {
    projects = 0,
    tags = 1,
    applications = 2,
    websites = 3,
    stats = 4,
};

// One sidebar entry. `name` is shown verbatim; `identifier` is the row text's objectName;
// `systemName` names the symbol icon shown before the text.
struct MenuItem {
    QUuid id;
    MenuType type;
    QString name;
    QString identifier;
    QString systemName;
};

// The five sections, made once on first use. The ids are fresh for every run and never stored.
const QList<MenuItem>& menuItems();

} // namespace vemo
