#include "CaptureTestSupport.h"

#include "model/SharedState.h"

#include <QtTest>

#include <unistd.h>

#include <cstdio>

namespace vemo::test {

QStringList FakeCatalog::installedAppBundleIds()
{
    QStringList ids;
    for (const AppEntry& entry : std::as_const(byWmClass))
        ids << entry.bundleId;
    return ids;
}

std::optional<AppEntry> FakeCatalog::applicationFor(const FrontWindow& window)
{
    const auto found = byWmClass.constFind(window.wmClassClass);
    if (found == byWmClass.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<AppEntry> FakeCatalog::entry(const QString& bundleId)
{
    for (const AppEntry& entry : std::as_const(byWmClass)) {
        if (entry.bundleId == bundleId)
            return entry;
    }
    return std::nullopt;
}

ScriptResult FakeRunner::run(const QString& source)
{
    sources << source;
    const auto found = answers.constFind(source);
    if (found == answers.constEnd())
        return ScriptResult{ScriptResult::Status::NotUnderstood, {}, {}};
    return *found;
}

void FakeRunner::answer(const QString& source, const QString& text)
{
    answers.insert(source, ScriptResult{ScriptResult::Status::Ok, text, {}});
}

void FakeRunner::fail(const QString& source)
{
    answers.insert(source, ScriptResult{ScriptResult::Status::Failed, {}, QStringLiteral("not allowed")});
}

QString scriptText(const QString& applicationName, const QString& statement, const QString& variable)
{
    QString escaped = applicationName;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringList{QStringLiteral("    tell application \"%1\"").arg(escaped),
                       QStringLiteral("        ") + statement, QStringLiteral("    end tell"),
                       QStringLiteral("    return ") + variable}
        .join(u'\n');
}

CaptureFixture::CaptureFixture(bool withBuiltInRecords) : engine(probe, catalog, runner, *settings)
{
    installedAppBundleIds().clear();
    if (withBuiltInRecords) {
        othersProject = Project::makeNameChangeOnly(QStringLiteral("Others"), true);
        context->insert(othersProject);
        unassignedFilter = std::make_shared<Filter>(othersProject->id(), QStringLiteral("Unassigned"),
                                                    QStringLiteral("various apps"), QString(), true);
        context->insert(unassignedFilter);
    }
    workProject = std::make_shared<Project>(QStringLiteral("Work"), false);
    context->insert(workProject);
    context->save();
}

CaptureFixture::~CaptureFixture() { installedAppBundleIds().clear(); }

void CaptureFixture::show(const QString& bundleId, const QString& name, const std::optional<QString>& title)
{
    FrontWindow window;
    window.windowId = 7;
    window.pid = 4242;
    window.title = title;
    window.wmClassClass = QStringLiteral("class-") + bundleId;
    probe.window = window;
    catalog.byWmClass.insert(window.wmClassClass, AppEntry{bundleId, name, {}});
    if (!installedAppBundleIds().contains(bundleId))
        installedAppBundleIds() << bundleId;
}

FilterPtr CaptureFixture::addFilter(const QString& bundleId, const QString& titleExpression,
                                    const QString& urlExpression, const ProjectPtr& project)
{
    auto filter = std::make_shared<Filter>((project ? project : workProject)->id(), QStringLiteral("tag"),
                                           QStringLiteral("App ") + bundleId, bundleId, titleExpression, false,
                                           urlExpression, false, 0, 0, false, QString(), false, QString());
    context->insert(filter);
    return filter;
}

std::vector<ActivityPtr> CaptureFixture::activities()
{
    return context->fetch<Activity>().value_or(std::vector<ActivityPtr>{});
}

std::shared_ptr<CaptureData> makeCapture(const QString& bundleId, const QString& title, const QString& url,
                                         double duration, bool isEnd)
{
    auto capture = std::make_shared<CaptureData>();
    capture->name = QStringLiteral("App ") + bundleId;
    capture->bundleId = bundleId;
    capture->title = title;
    capture->url = url;
    capture->duration = duration;
    capture->isEnd = isEnd;
    capture->createdAt = currentMoment();
    capture->updatedAt = capture->createdAt.addMSecs(qint64(duration * 1000));
    return capture;
}

} // namespace vemo::test
