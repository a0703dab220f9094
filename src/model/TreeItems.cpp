#include "model/TreeItems.h"

#include "model/CanonicalText.h"
#include "model/Record.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace vemo {

namespace {

// A text that holds an unpaired surrogate is no Unicode string: it can neither be written
// as UTF-8 nor compared canonically.
bool isWellFormed(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

template <typename T>
size_t combine(size_t seed, const T& value)
{
    using ::qHash; // the item overloads in this namespace would hide Qt's
    return seed ^ (qHash(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

size_t combineText(size_t seed, const QString& text)
{
    return seed ^ (canonicalHash(text) + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

// ---- writing ----

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += "0123456789abcdef"[(c >> 4) & 0xF];
                out += "0123456789abcdef"[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendKey(QByteArray& out, const char* key)
{
    out += '"';
    out += key;
    out += "\":";
}

void appendBool(QByteArray& out, bool value) { out += value ? "true" : "false"; }

void appendFilter(QByteArray& out, const FilterTreeItem& filter)
{
    out += '{';
    appendKey(out, "id");
    appendString(out, detail::uuidText(filter.id));
    out += ',';
    appendKey(out, "name");
    appendString(out, filter.name);
    out += ',';
    appendKey(out, "duration");
    out += QByteArray::number(filter.duration);
    out += ',';
    appendKey(out, "isToggled");
    appendBool(out, filter.isToggled);
    out += '}';
}

void appendProject(QByteArray& out, const ProjectTreeItem& project)
{
    out += '{';
    appendKey(out, "id");
    appendString(out, detail::uuidText(project.id));
    out += ',';
    appendKey(out, "name");
    appendString(out, project.name);
    out += ',';
    appendKey(out, "duration");
    out += QByteArray::number(project.duration);
    out += ',';
    appendKey(out, "isExpanded");
    appendBool(out, project.isExpanded);
    out += ',';
    appendKey(out, "isArchived");
    appendBool(out, project.isArchived);
    out += ',';
    appendKey(out, "isToggled");
    appendBool(out, project.isToggled);
    out += ',';
    appendKey(out, "filters");
    out += '[';
    for (qsizetype i = 0; i < project.filters.size(); ++i) {
        if (i > 0)
            out += ',';
        appendFilter(out, project.filters.at(i));
    }
    out += "]}";
}

// ---- reading: each reader gives false on the first value of a bad form ----

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool readUuid(const QJsonObject& object, const char* key, QUuid& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    const QString text = value.toString();
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool isHyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (isHyphenPlace ? text.at(i) != u'-' : !isHexDigit(text.at(i)))
            return false;
    }
    out = QUuid::fromString(text);
    return true;
}

bool readText(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return isWellFormed(out);
}

// Any JSON number with a whole value in the signed 64-bit range (1.0 and 1e3 included).
bool readInteger(const QJsonObject& object, const char* key, qint64& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) {
        out = number.toLongLong();
        return true;
    }
    const double real = value.toDouble();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    if (!std::isfinite(real) || std::trunc(real) != real || real < -9223372036854775808.0
        || real >= 9223372036854775808.0)
        return false;
    out = static_cast<qint64>(real);
    return true;
}

bool readBool(const QJsonObject& object, const char* key, bool& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readFilter(const QJsonValue& value, FilterTreeItem& filter)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readUuid(object, "id", filter.id) && readText(object, "name", filter.name)
           && readInteger(object, "duration", filter.duration) && readBool(object, "isToggled", filter.isToggled);
}

bool readProject(const QJsonValue& value, ProjectTreeItem& project)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    if (!(readUuid(object, "id", project.id) && readText(object, "name", project.name)
          && readInteger(object, "duration", project.duration) && readBool(object, "isExpanded", project.isExpanded)
          && readBool(object, "isArchived", project.isArchived) && readBool(object, "isToggled", project.isToggled)))
        return false;
    const QJsonValue filters = object.value(QLatin1String("filters"));
    if (!filters.isArray())
        return false;
    const QJsonArray array = filters.toArray();
    project.filters.reserve(array.size());
    for (const QJsonValue& element : array) {
        FilterTreeItem filter;
        if (!readFilter(element, filter))
            return false;
        project.filters.append(filter);
    }
    return true;
}

} // namespace

bool RootTreeItem::operator==(const RootTreeItem& other) const
{
    return id == other.id && canonicallyEqual(name, other.name) && duration == other.duration;
}

bool FilterTreeItem::operator==(const FilterTreeItem& other) const
{
    return id == other.id && canonicallyEqual(name, other.name) && duration == other.duration
           && isToggled == other.isToggled;
}

bool ProjectTreeItem::operator==(const ProjectTreeItem& other) const
{
    return id == other.id && canonicallyEqual(name, other.name) && duration == other.duration
           && isExpanded == other.isExpanded && isArchived == other.isArchived && isToggled == other.isToggled
           && filters == other.filters;
}

size_t qHash(const RootTreeItem& item, size_t seed)
{
    seed = combine(seed, item.id);
    seed = combineText(seed, item.name);
    return combine(seed, item.duration);
}

size_t qHash(const FilterTreeItem& item, size_t seed)
{
    seed = combine(seed, item.id);
    seed = combineText(seed, item.name);
    seed = combine(seed, item.duration);
    return combine(seed, item.isToggled);
}

size_t qHash(const ProjectTreeItem& item, size_t seed)
{
    seed = combine(seed, item.id);
    seed = combineText(seed, item.name);
    seed = combine(seed, item.duration);
    seed = combine(seed, item.isExpanded);
    seed = combine(seed, item.isArchived);
    seed = combine(seed, item.isToggled);
    seed = combine(seed, item.filters.size());
    for (const FilterTreeItem& filter : item.filters)
        seed = qHash(filter, seed);
    return seed;
}

std::optional<QByteArray> encodeProjectTree(const QList<ProjectTreeItem>& projects)
{
    for (const ProjectTreeItem& project : projects) {
        if (!isWellFormed(project.name))
            return std::nullopt;
        for (const FilterTreeItem& filter : project.filters) {
            if (!isWellFormed(filter.name))
                return std::nullopt;
        }
    }
    QByteArray out;
    out += '[';
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (i > 0)
            out += ',';
        appendProject(out, projects.at(i));
    }
    out += ']';
    return out;
}

std::optional<QList<ProjectTreeItem>> decodeProjectTree(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<ProjectTreeItem> projects;
    projects.reserve(array.size());
    for (const QJsonValue& element : array) {
        ProjectTreeItem project;
        if (!readProject(element, project))
            return std::nullopt;
        projects.append(project);
    }
    return projects;
}

} // namespace vemo
