// What sampling the desktop costs per capture tick: the X11 probe's read of the active window
// and the catalog's resolution of it to a desktop entry, against 200 fixture entries. Needs an
// X11 display (scripts/run-bench provides one).
#include "platform/DesktopEntries.h"
#include "platform/X11WindowProbe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kEntries = 200;

// Desktop entries in a temporary data folder, installed as the only XDG folders.
class FixtureEntries {
public:
    FixtureEntries()
    {
        const QString apps = m_root.filePath(QStringLiteral("applications"));
        QDir().mkpath(apps);
        for (int i = 0; i < kEntries; ++i) {
            QByteArray text = "[Desktop Entry]\nType=Application\nName=App " + QByteArray::number(i)
                              + "\nName[de]=Programm " + QByteArray::number(i) + "\nExec=/usr/bin/app"
                              + QByteArray::number(i) + " %U\nIcon=app\nStartupWMClass=AppClass" + QByteArray::number(i)
                              + "\n";
            QFile file(apps + QStringLiteral("/org.example.App%1.desktop").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        // The one this benchmark's own window resolves to by its process's executable.
        QFile self(apps + QStringLiteral("/bench.desktop"));
        self.open(QIODevice::WriteOnly);
        self.write("[Desktop Entry]\nType=Application\nName=Bench\nExec=bench_x11probe\n");
        qputenv("XDG_DATA_DIRS", m_root.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("home")).toUtf8());
    }

private:
    QTemporaryDir m_root;
};

// One window of this process, made the root's active window as a window manager would.
class ActiveWindow {
public:
    explicit ActiveWindow(const char* wmClass)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const char title[] = "A document – Editor";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            sizeof title - 1, title);
        if (wmClass) {
            const std::string value = std::string(wmClass) + '\0' + wmClass + '\0';
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                static_cast<uint32_t>(value.size()), value.data());
        }
        const uint32_t state[] = {1, XCB_WINDOW_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("WM_STATE"), atom("WM_STATE"), 32, 2,
                            state);
        const xcb_atom_t supported = atom("_NET_ACTIVE_WINDOW");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM,
                            32, 1, &supported);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, supported, XCB_ATOM_WINDOW, 32, 1,
                            &m_window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ActiveWindow() { xcb_disconnect(m_connection); }
    bool isReady() const { return m_window != XCB_WINDOW_NONE; }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

void BM_FrontWindow(benchmark::State& state)
{
    ActiveWindow window("AppClass7");
    if (!window.isReady())
        return state.SkipWithError("no X11 display");
    vemo::X11WindowProbe probe;
    for (auto _ : state)
        benchmark::DoNotOptimize(probe.frontWindow());
}
BENCHMARK(BM_FrontWindow);

// `wmClass` null: the window resolves by its process, the last and dearest rule.
void sampleAndResolve(benchmark::State& state, const char* wmClass)
{
    FixtureEntries fixture;
    ActiveWindow window(wmClass);
    if (!window.isReady())
        return state.SkipWithError("no X11 display");
    vemo::X11WindowProbe probe;
    vemo::DesktopEntries entries;
    entries.rescan();
    for (auto _ : state) {
        const std::optional<vemo::FrontWindow> front = probe.frontWindow();
        if (!front)
            return state.SkipWithError("no active window");
        const std::optional<vemo::AppEntry> entry = entries.applicationFor(*front);
        if (!entry)
            return state.SkipWithError("window not resolved");
        benchmark::DoNotOptimize(entry);
    }
}

void BM_FrontWindowAndApplication_ByWmClass(benchmark::State& state) { sampleAndResolve(state, "AppClass150"); }
BENCHMARK(BM_FrontWindowAndApplication_ByWmClass);

void BM_FrontWindowAndApplication_ByProcess(benchmark::State& state) { sampleAndResolve(state, nullptr); }
BENCHMARK(BM_FrontWindowAndApplication_ByProcess);

// The start-up scan of the installed applications.
void BM_ScanEntries(benchmark::State& state)
{
    FixtureEntries fixture;
    vemo::DesktopEntries entries;
    for (auto _ : state) {
        entries.rescan();
        benchmark::DoNotOptimize(entries.installedAppBundleIds());
    }
}
BENCHMARK(BM_ScanEntries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Xvfb resets, dropping the root's properties and refusing connections for a moment,
    // whenever its last client leaves: one connection stays open for the whole run.
    xcb_connection_t* keeper = xcb_connect(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xcb_disconnect(keeper);
    return 0;
}
