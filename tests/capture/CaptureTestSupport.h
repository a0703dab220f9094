#pragma once

#include "capture/CaptureEngine.h"
#include "model/Records.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace vemo::test {

// The window in front, as a test sets it.
class FakeProbe final : public WindowProbe {
public:
    bool isTrusted() override { return trusted; }
    std::optional<FrontWindow> frontWindow() override { return window; }

    bool trusted = true;
    std::optional<FrontWindow> window;
};

// Applications known by the WM_CLASS class of their windows.
class FakeCatalog final : public AppCatalog {
public:
    QStringList installedAppBundleIds() override;
    std::optional<AppEntry> applicationFor(const FrontWindow& window) override;
    std::optional<AppEntry> entry(const QString& bundleId) override;

    QHash<QString, AppEntry> byWmClass;
};

// Answers only the exact script texts it was given; every script it receives is kept, in
// order, so tests see exactly what was sent.
class FakeRunner final : public ScriptRunner {
public:
    ScriptResult run(const QString& source) override;
    void answer(const QString& source, const QString& text);
    void fail(const QString& source);

    QHash<QString, ScriptResult> answers;
    QStringList sources;
};

// The four-line script text, written out independently of the engine.
QString scriptText(const QString& applicationName, const QString& statement, const QString& variable);

// A store with the built-in "Others" project and "Unassigned" filter, fakes for the desktop and
// an engine over them.
struct CaptureFixture : StoreFixture {
    explicit CaptureFixture(bool withBuiltInRecords = true);
    ~CaptureFixture();

    // Puts a window of the application in front and makes the application installed.
    void show(const QString& bundleId, const QString& name, const std::optional<QString>& title);
    // Nothing in front.
    void showNothing() { probe.window.reset(); }

    FilterPtr addFilter(const QString& bundleId, const QString& titleExpression = {}, const QString& urlExpression = {},
                        const ProjectPtr& project = nullptr);
    std::vector<ActivityPtr> activities();

    FakeProbe probe;
    FakeCatalog catalog;
    FakeRunner runner;
    CaptureEngine engine;
    ProjectPtr othersProject;
    FilterPtr unassignedFilter;
    ProjectPtr workProject;
};

// A capture as the sampler makes it, at the clock's current moment.
std::shared_ptr<CaptureData> makeCapture(const QString& bundleId, const QString& title, const QString& url = {},
                                         double duration = 0, bool isEnd = true);

} // namespace vemo::test
