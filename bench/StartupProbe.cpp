// vemo-startup-probe <settle-seconds> <program> [arguments...]: starts the program and waits
// for the X server to report that a top-level window of it (by _NET_WM_PID, larger than
// 100 x 100) is mapped; then lets it settle, reads its resident memory and stops it. Prints
// one line: milliseconds from the start to the map, resident and peak resident memory in KiB.
// The map event arrives as it happens: nothing polls, so the figure holds no polling delay.
// Needs a display without a reparenting window manager (e.g. scripts/with-desktop's).
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kSmallest = 100;
constexpr auto kPatience = std::chrono::seconds(60);

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool isWindowOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid)
{
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    if (!geometry || geometry->width <= kSmallest || geometry->height <= kSmallest)
        return false;
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    return property && property->format == 32 && xcb_get_property_value_length(property.get()) == 4
           && *static_cast<const uint32_t*>(xcb_get_property_value(property.get())) == uint32_t(pid);
}

long statusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Steady::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settle-seconds> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const double settle = std::atof(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");

    const auto start = Steady::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }

    std::optional<Steady::time_point> shown;
    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!shown && Steady::now() - start < kPatience && waitpid(pid, nullptr, WNOHANG) == 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            Reply<xcb_generic_event_t> owned(event, &std::free);
            if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY || shown)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (!map->override_redirect && isWindowOf(connection, map->window, pidAtom, pid))
                shown = Steady::now();
        }
        if (!shown)
            poll(&display, 1, 100);
    }
    xcb_disconnect(connection);
    if (!shown) {
        std::fprintf(stderr, "%s showed no window\n", argv[2]);
        stop(pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const long resident = statusKiB(pid, "VmRSS:");
    const long peak = statusKiB(pid, "VmHWM:");
    stop(pid);
    std::printf("%.1f %ld %ld\n", std::chrono::duration<double, std::milli>(*shown - start).count(), resident, peak);
    return 0;
}
