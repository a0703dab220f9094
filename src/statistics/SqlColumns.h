#pragma once

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <QUuid>

namespace vemo {

// Plain columns of an aggregate query, read without building records.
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

} // namespace vemo
