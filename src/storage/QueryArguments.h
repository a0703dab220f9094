#pragma once

#include <QUuid>

namespace vemo {

// The functions that act on the records of one project or of one filter share a name and
// differ by the role of their identifier argument.
struct OfProject {
    QUuid id;
};
struct OfFilter {
    QUuid id;
};

} // namespace vemo
