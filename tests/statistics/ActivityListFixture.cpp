#include "ActivityListFixture.h"

#include "model/DayWindow.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace vemo::test {

namespace {

ProjectTreeItem treeItem(const Project& project, const QList<FilterPtr>& filters)
{
    ProjectTreeItem item;
    item.id = project.id();
    item.name = project.projectName();
    for (const FilterPtr& filter : filters) {
        FilterTreeItem filterItem;
        filterItem.id = filter->id();
        filterItem.name = filter->tagName();
        item.filters << filterItem;
    }
    return item;
}

} // namespace

void settle(ActivityList& list)
{
    QSignalSpy shown(&list, &ActivityList::dataSetChanged);
    while (list.isReloading())
        QVERIFY(shown.wait(10000));
}

ActivityListFixture::ActivityListFixture(const QString& timeZoneId)
    : store(QDateTime(QDate(2026, 12, 18), QTime(20, 0), Qt::UTC), timeZoneId),
      list(state, tree, *store.context, *store.settings)
{
    work = std::make_shared<Project>(QStringLiteral("Work"), false);
    home = std::make_shared<Project>(QStringLiteral("Home"), false);
    mail = std::make_shared<Filter>(work->id(), QStringLiteral("Mail"), QStringLiteral("Mail"),
                                    QStringLiteral("org.example.Mail"), false);
    chat = std::make_shared<Filter>(work->id(), QStringLiteral("Chat"), QStringLiteral("Chat"),
                                    QStringLiteral("org.example.Chat"), false);
    news = std::make_shared<Filter>(home->id(), QStringLiteral("News"), QStringLiteral("Browser"),
                                    QStringLiteral("org.example.Browser"), false);
    for (const auto& project : {work, home})
        store.context->insert(project);
    for (const auto& filter : {mail, chat, news})
        store.context->insert(filter);
    store.context->save();
    tree.setProjects({treeItem(*work, {mail, chat}), treeItem(*home, {news})});
    const auto day = dayWindowOfDate(QDate(2026, 12, 18));
    state.setMinSelectedDate(day->start);
    state.setMaxSelectedDate(day->end);
    state.setProjectSelections({work->id()});
}

QDateTime ActivityListFixture::at(const QTime& time, int dayOffset) const
{
    return *wallClockMoment(QDate(2026, 12, 18).addDays(dayOffset), time.hour(), time.minute(), time.second());
}

ActivityPtr ActivityListFixture::add(const QString& title, const QString& url, qint64 duration, const QTime& start,
                                     const FilterPtr& filter, const QDateTime& end)
{
    const FilterPtr owner = filter ? filter : mail;
    const QDateTime startAt = at(start);
    const QDateTime endAt = end.isValid() ? end : startAt.addSecs(duration);
    const QString domain = QUrl(url).host();
    auto activity = std::make_shared<Activity>(owner->projectId(), owner->id(), owner->appName(), owner->appBundleId(),
                                               title, url, domain, duration, startAt, endAt);
    store.context->insert(activity);
    store.context->save();
    return activity;
}

const QList<ActivityItem>& ActivityListFixture::rows()
{
    settle(list);
    return list.dataSet();
}

QStringList ActivityListFixture::titles()
{
    QStringList result;
    for (const ActivityItem& row : rows())
        result << row.title;
    return result;
}

} // namespace vemo::test
