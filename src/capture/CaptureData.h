#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vemo {

// One open capture: what the user has in front, accumulating while samples stay equal.
class CaptureData {
public:
    double duration = 0;
    QString name;
    QString bundleId;
    std::optional<QString> title;
    std::optional<QString> url;
    bool isEnd = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Equal when name, bundle identifier, title and URL are (canonically) equal.
    bool operator==(const CaptureData& other) const;
};

} // namespace vemo
