#include "capture/CaptureJournal.h"

#include "model/Output.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

namespace {

constexpr qint64 kNoInstant = std::numeric_limits<qint64>::min();

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QByteArray encode(const std::vector<std::shared_ptr<CaptureData>>& captures)
{
    QJsonArray list;
    for (const auto& capture : captures) {
        list.append(QJsonObject{
            {QStringLiteral("name"), capture->name},
            {QStringLiteral("bundleId"), capture->bundleId},
            {QStringLiteral("title"), optionalText(capture->title)},
            {QStringLiteral("url"), optionalText(capture->url)},
            {QStringLiteral("duration"), capture->duration},
            {QStringLiteral("createdAt"), capture->createdAt.toMSecsSinceEpoch()},
            {QStringLiteral("updatedAt"), capture->updatedAt.toMSecsSinceEpoch()},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("captures"), list}}).toJson(QJsonDocument::Compact);
}

bool readText(const QJsonObject& object, const QString& key, QString& text)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

// null stands for an absent text, which differs from the empty one.
bool readOptionalText(const QJsonObject& object, const QString& key, std::optional<QString>& text)
{
    const QJsonValue value = object.value(key);
    if (value.isNull()) {
        text.reset();
        return true;
    }
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

bool readInstant(const QJsonObject& object, const QString& key, QDateTime& moment)
{
    const qint64 milliseconds = object.value(key).toInteger(kNoInstant);
    if (milliseconds == kNoInstant)
        return false;
    moment = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    return moment.isValid();
}

std::optional<std::vector<std::shared_ptr<CaptureData>>> decode(const QByteArray& bytes, QString* why)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *why = error.errorString();
        return std::nullopt;
    }
    const QJsonValue list = document.object().value(QStringLiteral("captures"));
    if (!list.isArray()) {
        *why = QStringLiteral("it holds no list of captures");
        return std::nullopt;
    }
    std::vector<std::shared_ptr<CaptureData>> captures;
    for (const QJsonValue& item : list.toArray()) {
        const QJsonObject object = item.toObject();
        auto capture = std::make_shared<CaptureData>();
        const QJsonValue duration = object.value(QStringLiteral("duration"));
        capture->duration = duration.toDouble();
        if (!readText(object, QStringLiteral("name"), capture->name)
            || !readText(object, QStringLiteral("bundleId"), capture->bundleId)
            || !readOptionalText(object, QStringLiteral("title"), capture->title)
            || !readOptionalText(object, QStringLiteral("url"), capture->url) || !duration.isDouble()
            || !std::isfinite(capture->duration)
            || !readInstant(object, QStringLiteral("createdAt"), capture->createdAt)
            || !readInstant(object, QStringLiteral("updatedAt"), capture->updatedAt)) {
            *why = QStringLiteral("capture %1 lacks a field or has one of the wrong type").arg(captures.size() + 1);
            return std::nullopt;
        }
        captures.push_back(std::move(capture));
    }
    return captures;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

CaptureJournal::CaptureJournal(QString path) : m_path(std::move(path)) {}

std::vector<std::shared_ptr<CaptureData>> CaptureJournal::read() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(QStringLiteral("Could not read the journal of open captures %1: %2").arg(m_path, file.errorString()));
        return {};
    }
    QString why;
    auto captures = decode(file.readAll(), &why);
    if (!captures) {
        printLine(QStringLiteral("The journal of open captures %1 is damaged and was ignored: %2").arg(m_path, why));
        return {};
    }
    return std::move(*captures);
}

bool CaptureJournal::write(const std::vector<std::shared_ptr<CaptureData>>& captures) const
{
    const QByteArray path = QFile::encodeName(m_path);
    if (captures.empty()) {
        if (::unlink(path.constData()) == 0 || errno == ENOENT)
            return true;
        printLine(
            QStringLiteral("Could not clear the journal of open captures %1: %2").arg(m_path, systemError(errno)));
        return false;
    }
    // Written in full and on the disk before it takes the journal's name: a crash at any point
    // leaves the old journal or the new one, never a part of one.
    const QByteArray temporary = path + ".new";
    const QByteArray bytes = encode(captures);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool isWritten = fd >= 0 && ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && isWritten) {
        isWritten = false;
        error = errno;
    }
    if (isWritten && ::rename(temporary.constData(), path.constData()) == 0)
        return true;
    if (isWritten)
        error = errno;
    ::unlink(temporary.constData());
    printLine(QStringLiteral("Could not write the journal of open captures %1: %2").arg(m_path, systemError(error)));
    return false;
}

QString captureJournalPath(const QString& storePath) { return storePath + QStringLiteral(".captures"); }

} // namespace vemo
