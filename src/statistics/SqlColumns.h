#pragma once

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace vemo {

// Plain columns of an aggregate or list query, read without building records.
inline QString columnText(SQLite::Statement& row, int column)
{
    const SQLite::Column value = row.getColumn(column);
    return QString::fromUtf8(static_cast<const char*>(value.getBlob()), value.getBytes());
}

inline QUuid columnUuid(SQLite::Statement& row, int column)
{
    const SQLite::Column value = row.getColumn(column);
    return QUuid::fromString(QLatin1StringView(static_cast<const char*>(value.getBlob()), value.getBytes()));
}

inline QDateTime columnInstant(SQLite::Statement& row, int column)
{
    return QDateTime::fromMSecsSinceEpoch(row.getColumn(column).getInt64(), Qt::UTC);
}

} // namespace vemo
