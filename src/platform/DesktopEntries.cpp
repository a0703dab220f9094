#include "platform/DesktopEntries.h"

#include "model/Output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace vemo {

namespace {

// Desktop entries are a few KiB; anything far larger is not one, and must not be read whole.
constexpr qint64 kMaxEntryBytes = 256 * 1024;
// Files under /proc that we read are tiny; the cap only guards against surprises.
constexpr qint64 kMaxProcFileBytes = 64 * 1024;
// Subfolders of an `applications` folder are rare and shallow.
constexpr int kMaxFolderDepth = 8;

const QString kDesktopSuffix = QStringLiteral(".desktop");

struct ParsedEntry {
    AppEntry entry;
    QString startupWMClass;
    QString execName;
};

// A regular file's first bytes, at most `cap`; nothing when it is larger, not a regular file
// or cannot be read. Opened non-blocking so that a FIFO named like an entry cannot hang the scan.
std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 cap)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > cap) {
        ::close(fd);
        return std::nullopt;
    }
    // /proc reports a size of 0, so read up to the cap whatever the size says.
    QByteArray bytes;
    bytes.resize(cap + 1);
    qint64 total = 0;
    while (total <= cap) {
        const ssize_t n = ::read(fd, bytes.data() + total, static_cast<size_t>(cap + 1 - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total > cap)
        return std::nullopt;
    bytes.truncate(total);
    return bytes;
}

// The escapes of the entry format's string values: \s \n \t \r \\.
QString unescapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// The program of an Exec value (already unescaped): its first argument, honouring the
// double-quote rules. The command line is only read here, never run.
QString execProgram(const QString& exec)
{
    qsizetype i = 0;
    while (i < exec.size() && (exec[i] == u' ' || exec[i] == u'\t'))
        ++i;
    QString word;
    if (i < exec.size() && exec[i] == u'"') {
        for (++i; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec[i + 1]))
                ++i;
            word += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != u' ' && exec[i] != u'\t'; ++i)
            word += exec[i];
    }
    return word;
}

QString baseName(const QString& path) { return path.section(u'/', -1); }

// The locale whose names are shown, as the entry format looks it up: LC_ALL, LC_MESSAGES, LANG.
QString messagesLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The "[...]" key suffixes to try for Name, most specific first: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang. The encoding part is ignored.
QStringList localeSuffixes(const QString& localeName)
{
    QString rest = localeName;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest.truncate(dot);
    QString lang = rest;
    QString country;
    if (const qsizetype underscore = rest.indexOf(u'_'); underscore >= 0) {
        lang = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }
    if (lang.isEmpty() || lang == u"C" || lang == u"POSIX")
        return {};
    QStringList suffixes;
    if (!country.isEmpty() && !modifier.isEmpty())
        suffixes << QStringLiteral("[%1_%2@%3]").arg(lang, country, modifier);
    if (!country.isEmpty())
        suffixes << QStringLiteral("[%1_%2]").arg(lang, country);
    if (!modifier.isEmpty())
        suffixes << QStringLiteral("[%1@%2]").arg(lang, modifier);
    suffixes << QStringLiteral("[%1]").arg(lang);
    return suffixes;
}

// The [Desktop Entry] group of an entry file as an application, or nothing when the file is
// not UTF-8 text, lacks the group or a Name, is not Type=Application or is Hidden.
std::optional<ParsedEntry> parseDesktopEntry(const QByteArray& bytes, const QString& bundleId,
                                             const QStringList& suffixes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;

    QHash<QString, QString> keys;
    bool isInGroup = false;
    bool hasGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[')) {
            isInGroup = trimmed == u"[Desktop Entry]";
            hasGroup = hasGroup || isInGroup;
            continue;
        }
        if (!isInGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed().toString());
    }
    if (!hasGroup || keys.value(QStringLiteral("Type")) != u"Application"
        || keys.value(QStringLiteral("Hidden")) == u"true")
        return std::nullopt;

    std::optional<QString> name;
    for (const QString& suffix : suffixes) {
        const auto found = keys.constFind(QStringLiteral("Name") + suffix);
        if (found != keys.constEnd()) {
            name = *found;
            break;
        }
    }
    if (!name) {
        const auto found = keys.constFind(QStringLiteral("Name"));
        if (found == keys.constEnd())
            return std::nullopt;
        name = *found;
    }

    ParsedEntry parsed;
    parsed.entry.bundleId = bundleId;
    parsed.entry.name = unescapeValue(*name);
    parsed.entry.icon = unescapeValue(keys.value(QStringLiteral("Icon")));
    parsed.startupWMClass = unescapeValue(keys.value(QStringLiteral("StartupWMClass")));
    parsed.execName = baseName(execProgram(unescapeValue(keys.value(QStringLiteral("Exec")))));
    return parsed;
}

std::optional<ParsedEntry> readDesktopEntry(const QString& path, const QString& bundleId, const QStringList& suffixes)
{
    const std::optional<QByteArray> bytes = readSmallRegularFile(path, kMaxEntryBytes);
    if (!bytes)
        return std::nullopt;
    return parseDesktopEntry(*bytes, bundleId, suffixes);
}

// The names in a folder, sorted so that the discovery order does not depend on the file
// system; nothing (and `errorCode` set) when the folder cannot be listed.
std::optional<QStringList> listFolder(const QString& path, int* errorCode)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        *errorCode = errno;
        return std::nullopt;
    }
    QStringList names;
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
        const QString name = QFile::decodeName(item->d_name);
        if (!name.startsWith(u'.'))
            names << name;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        *errorCode = readError;
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What one scan of every folder shares: the name suffixes to look for, the folders entered so
// far, and the real paths of the `applications` folders, outside which no link is followed.
struct ScanState {
    QStringList suffixes;
    std::set<std::pair<dev_t, ino_t>> visited;
    QStringList roots;
};

bool isInsideRoots(const QString& path, const QStringList& roots)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    return std::any_of(roots.begin(), roots.end(),
                       [&](const QString& root) { return target == root || target.startsWith(root + u'/'); });
}

// Every valid entry below `dir`, with IDs prefixed by the subfolder path, in name order.
// Returns the error of listing `dir` itself (0 when it could be listed).
int scanFolder(const QString& dir, const QString& idPrefix, int depth, ScanState& state, std::vector<ParsedEntry>& out)
{
    int errorCode = 0;
    const std::optional<QStringList> names = listFolder(dir, &errorCode);
    if (!names)
        return errorCode;
    for (const QString& name : *names) {
        const QString path = dir + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(encoded.constData(), &info) != 0)
            continue;
        const bool isLink = S_ISLNK(info.st_mode);
        if (isLink && ::stat(encoded.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // Each folder is entered once, so linked folders cannot loop; a link leading out of
            // the applications folders (to "/", say) would walk the whole file system.
            if (depth < kMaxFolderDepth && (!isLink || isInsideRoots(path, state.roots))
                && state.visited.insert({info.st_dev, info.st_ino}).second)
                scanFolder(path, idPrefix + name + u'-', depth + 1, state, out);
        } else if (name.endsWith(kDesktopSuffix) && name.size() > kDesktopSuffix.size()) {
            const QString bundleId = idPrefix + name.chopped(kDesktopSuffix.size());
            if (std::optional<ParsedEntry> parsed = readDesktopEntry(path, bundleId, state.suffixes))
                out.push_back(std::move(*parsed));
        }
    }
    return 0;
}

// One top-level `applications` folder. A folder that does not exist is normal (most entries of
// $XDG_DATA_DIRS have none) and is skipped silently; one that exists but cannot be listed is
// printed when it is a system folder. Failures inside the user's folder stay silent.
std::vector<ParsedEntry> scanApplicationFolder(const ApplicationFolder& folder, ScanState& state)
{
    std::vector<ParsedEntry> found;
    struct stat info {};
    if (::stat(QFile::encodeName(folder.path).constData(), &info) == 0)
        state.visited.insert({info.st_dev, info.st_ino});
    const int errorCode = scanFolder(folder.path, QString(), 0, state, found);
    if (errorCode != 0 && errorCode != ENOENT && folder.isSystem)
        printLine(QStringLiteral("ファイル操作エラー: ") + qt_error_string(errorCode));
    return found;
}

// The file names a desktop-file ID can stand for below `dir`: "a-b-c" is a-b-c.desktop,
// a/b-c.desktop, a-b/c.desktop or a/b/c.desktop; only existing subfolders are followed.
void candidateFiles(const QString& dir, const QString& rest, int depth, QStringList& out)
{
    if (!rest.startsWith(u'.'))
        out << dir + u'/' + rest + kDesktopSuffix;
    if (depth >= kMaxFolderDepth)
        return;
    for (qsizetype dash = rest.indexOf(u'-'); dash > 0; dash = rest.indexOf(u'-', dash + 1)) {
        const QString sub = rest.left(dash);
        if (sub.startsWith(u'.'))
            continue;
        if (QFileInfo(dir + u'/' + sub).isDir())
            candidateFiles(dir + u'/' + sub, rest.mid(dash + 1), depth + 1, out);
    }
}

// $XDG_DATA_HOME's folder first, then $XDG_DATA_DIRS' in order: the precedence of lookups.
std::vector<ApplicationFolder> foldersInPrecedence()
{
    std::vector<ApplicationFolder> folders = applicationFolders();
    std::stable_partition(folders.begin(), folders.end(), [](const ApplicationFolder& f) { return !f.isSystem; });
    return folders;
}

// The [Application] name of a Flatpak sandbox's info file.
QString flatpakInfoName(const QByteArray& bytes)
{
    bool isInGroup = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            isInGroup = line == "[Application]";
        } else if (isInGroup && line.startsWith("name=")) {
            return QString::fromUtf8(line.sliced(5).trimmed());
        }
    }
    return {};
}

// The application id in a sandboxed process's cgroup: ".../app-flatpak-<id>-<number>.scope".
QString flatpakCgroupName(const QByteArray& bytes)
{
    static const QByteArray prefix = "app-flatpak-";
    static const QByteArray suffix = ".scope";
    for (const QByteArray& line : bytes.split('\n')) {
        for (const QByteArray& part : line.split('/')) {
            if (!part.startsWith(prefix) || !part.endsWith(suffix))
                continue;
            const QByteArray middle = part.mid(prefix.size(), part.size() - prefix.size() - suffix.size());
            const qsizetype dash = middle.lastIndexOf('-');
            if (dash <= 0)
                continue;
            const QByteArray number = middle.mid(dash + 1);
            if (number.isEmpty()
                || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            return QString::fromUtf8(middle.first(dash));
        }
    }
    return {};
}

bool isUsableId(const QString& id)
{
    return !id.isEmpty() && id.size() <= 255 && !id.contains(u'/') && !id.contains(QChar(0));
}

} // namespace

std::vector<ApplicationFolder> applicationFolders()
{
    const QString applications = QStringLiteral("/applications");
    std::vector<ApplicationFolder> folders;
    QSet<QString> seen;
    auto add = [&](const QString& base, bool isSystem) {
        // Relative entries are invalid in these variables; a repeated one is scanned once.
        if (!QDir::isAbsolutePath(base))
            return;
        const QString path = QDir::cleanPath(base) + applications;
        if (seen.contains(path))
            return;
        seen.insert(path);
        folders.push_back({path, isSystem});
    };
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        add(dir, true);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    add(dataHome, false);
    return folders;
}

std::optional<AppEntry> findDesktopEntry(const QString& bundleId)
{
    if (!isUsableId(bundleId))
        return std::nullopt;
    const QStringList suffixes = localeSuffixes(messagesLocaleName());
    for (const ApplicationFolder& folder : foldersInPrecedence()) {
        QStringList candidates;
        candidateFiles(folder.path, bundleId, 0, candidates);
        for (const QString& path : candidates) {
            if (std::optional<ParsedEntry> parsed = readDesktopEntry(path, bundleId, suffixes))
                return parsed->entry;
        }
    }
    return std::nullopt;
}

QString desktopEntryPath(const QString& bundleId)
{
    if (!isUsableId(bundleId))
        return {};
    const QStringList suffixes = localeSuffixes(messagesLocaleName());
    for (const ApplicationFolder& folder : foldersInPrecedence()) {
        QStringList candidates;
        candidateFiles(folder.path, bundleId, 0, candidates);
        for (const QString& path : candidates) {
            if (readDesktopEntry(path, bundleId, suffixes))
                return path;
        }
    }
    return {};
}

std::optional<AppEntry> readDesktopEntryFile(const QString& path)
{
    if (!path.endsWith(kDesktopSuffix))
        return std::nullopt;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString id = baseName(absolute);
    for (const ApplicationFolder& folder : applicationFolders()) {
        const QString prefix = QDir(folder.path).absolutePath() + QLatin1Char('/');
        if (absolute.startsWith(prefix)) {
            id = absolute.mid(prefix.size()).replace(QLatin1Char('/'), QLatin1Char('-'));
            break;
        }
    }
    id.chop(kDesktopSuffix.size());
    const std::optional<ParsedEntry> parsed = readDesktopEntry(absolute, id, localeSuffixes(messagesLocaleName()));
    if (!parsed)
        return std::nullopt;
    return parsed->entry;
}

QStringList listInstalledAppBundleIds() { return DesktopEntries().installedAppBundleIds(); }

DesktopEntries::DesktopEntries(QString procRoot) : m_procRoot(std::move(procRoot)) {}

void DesktopEntries::rescan()
{
    m_discoveredIds.clear();
    m_entries.clear();
    m_byId.clear();
    m_byLowerId.clear();
    m_byStartupWMClass.clear();
    m_byExecName.clear();

    const std::vector<ApplicationFolder> folders = applicationFolders();
    ScanState state;
    state.suffixes = localeSuffixes(messagesLocaleName());
    for (const ApplicationFolder& folder : folders) {
        const QString real = QFileInfo(folder.path).canonicalFilePath();
        if (!real.isEmpty())
            state.roots << real;
    }
    std::vector<ParsedEntry> userEntries;
    std::vector<ParsedEntry> systemEntries;
    for (const ApplicationFolder& folder : folders) {
        std::vector<ParsedEntry> found = scanApplicationFolder(folder, state);
        for (const ParsedEntry& parsed : found)
            m_discoveredIds << parsed.entry.bundleId;
        std::vector<ParsedEntry>& target = folder.isSystem ? systemEntries : userEntries;
        std::move(found.begin(), found.end(), std::back_inserter(target));
    }

    for (std::vector<ParsedEntry>* list : {&userEntries, &systemEntries}) {
        for (ParsedEntry& parsed : *list)
            m_entries.push_back(
                {std::move(parsed.entry), std::move(parsed.startupWMClass), std::move(parsed.execName)});
    }
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        const Indexed& item = m_entries[i];
        // Earlier entries take precedence.
        auto addFirst = [i](QHash<QString, int>& map, const QString& key) {
            if (!key.isEmpty() && !map.contains(key))
                map.insert(key, i);
        };
        addFirst(m_byId, item.entry.bundleId);
        addFirst(m_byLowerId, item.entry.bundleId.toLower());
        addFirst(m_byStartupWMClass, item.startupWMClass);
        if (!item.execName.isEmpty()) {
            // A program name shared by different applications (an interpreter, a sandbox
            // launcher) says nothing about which one a process is.
            const auto found = m_byExecName.constFind(item.execName);
            if (found == m_byExecName.constEnd())
                m_byExecName.insert(item.execName, i);
            else if (*found >= 0 && m_entries[*found].entry.bundleId != item.entry.bundleId)
                m_byExecName.insert(item.execName, -1);
        }
    }
    m_isScanned = true;
}

void DesktopEntries::ensureScanned()
{
    if (!m_isScanned)
        rescan();
}

QStringList DesktopEntries::installedAppBundleIds()
{
    ensureScanned();
    return m_discoveredIds;
}

std::optional<AppEntry> DesktopEntries::entry(const QString& bundleId)
{
    ensureScanned();
    return lookup(m_byId, bundleId);
}

std::optional<AppEntry> DesktopEntries::lookup(const QHash<QString, int>& map, const QString& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    const auto found = map.constFind(key);
    if (found == map.constEnd() || *found < 0)
        return std::nullopt;
    return m_entries[*found].entry;
}

// The instance part first: it tells apart windows that share a class, such as a browser's
// web-application windows.
std::optional<AppEntry> DesktopEntries::byWmClass(const QHash<QString, int>& map, const FrontWindow& window,
                                                  bool lowerCase) const
{
    for (const QString& part : {window.wmClassInstance, window.wmClassClass}) {
        if (auto found = lookup(map, lowerCase ? part.toLower() : part))
            return found;
    }
    return std::nullopt;
}

std::optional<AppEntry> DesktopEntries::applicationFor(const FrontWindow& window)
{
    ensureScanned();
    if (auto found = lookup(m_byId, window.gtkApplicationId))
        return found;
    QString kdeId = window.kdeDesktopFile;
    if (kdeId.endsWith(kDesktopSuffix))
        kdeId.chop(kDesktopSuffix.size());
    if (auto found = lookup(m_byId, kdeId))
        return found;
    if (auto found = byWmClass(m_byStartupWMClass, window, false))
        return found;
    if (auto found = byWmClass(m_byLowerId, window, true))
        return found;
    if (window.pid <= 0)
        return std::nullopt;
    if (auto found = lookup(m_byId, flatpakAppId(window.pid)))
        return found;
    return lookup(m_byExecName, executableName(window.pid));
}

QString DesktopEntries::flatpakAppId(qint64 pid) const
{
    const QString processDir = m_procRoot + u'/' + QString::number(pid);
    QString id;
    if (const auto info = readSmallRegularFile(processDir + QStringLiteral("/root/.flatpak-info"), kMaxProcFileBytes))
        id = flatpakInfoName(*info);
    if (id.isEmpty()) {
        if (const auto cgroup = readSmallRegularFile(processDir + QStringLiteral("/cgroup"), kMaxProcFileBytes))
            id = flatpakCgroupName(*cgroup);
    }
    return isUsableId(id) ? id : QString();
}

QString DesktopEntries::executableName(qint64 pid) const
{
    const QByteArray link = QFile::encodeName(m_procRoot + u'/' + QString::number(pid) + QStringLiteral("/exe"));
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
        return {};
    QString path = QFile::decodeName(QByteArray(target, length));
    // A program replaced on disk while running (an update) still names its old file.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return baseName(path);
}

} // namespace vemo
