// vemo-xwindow: makes X11 windows look like an application's for tests under Xvfb, which has
// no window manager, so this helper also sets the root's properties a manager would set.
//
// Window mode (the default): creates and maps one window, prints its id in decimal on one
// line, then keeps the window until standard input closes or the process is killed.
//   --title TEXT              _NET_WM_NAME (UTF8_STRING)
//   --wm-name TEXT            WM_NAME (STRING)
//   --class INSTANCE,CLASS    WM_CLASS
//   --pid N                   _NET_WM_PID (CARDINAL)
//   --gtk-app-id ID           _GTK_APPLICATION_ID (UTF8_STRING)
//   --kde-desktop-file ID     _KDE_NET_WM_DESKTOP_FILE (UTF8_STRING)
//   --property NAME TYPE VALUE  any property; TYPE is UTF8_STRING, STRING, COMPOUND_TEXT,
//                             CARDINAL, WINDOW or ATOM (VALUE an atom name); for a property of
//                             the wrong type
// Texts are given in UTF-8; STRING properties are stored in Latin-1 as X11 wants them, and
// COMPOUND_TEXT ones encoded by Xlib, as Xt programs set their titles.
//   --frame                   puts the window into a parent frame without properties, as a
//                             reparenting manager does; the printed id stays the client's
//   --no-wm-state             leaves out WM_STATE, which is otherwise set as a manager would
//   --activate                makes the window (or its frame) the root's _NET_ACTIVE_WINDOW
//                             and announces _NET_ACTIVE_WINDOW in the root's _NET_SUPPORTED
// Lines read on standard input while the window lives, each answered with "ok" (or "error"):
//   title TEXT                sets _NET_WM_NAME
//   property NAME TYPE VALUE  sets a property
//   delete NAME               deletes a property
//   activate                  as --activate
//   destroy                   destroys the window (the root keeps naming it)
//
// Root mode:
//   vemo-xwindow --set-active ID   sets _NET_SUPPORTED and _NET_ACTIVE_WINDOW to ID (0: none)
//   vemo-xwindow --clear-root      deletes both root properties
//   vemo-xwindow --root-property NAME TYPE VALUE   sets one property of the root
//
// Tests that change the root's properties share one display, so their ctest entries carry
// the RESOURCE_LOCK "x11-root".
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Property {
    std::string name;
    std::string type;
    std::string value;
};

struct Options {
    std::vector<Property> properties;
    bool frame = false;
    bool wmState = true;
    bool activate = false;
    std::optional<uint32_t> setActive;
    bool clearRoot = false;
    std::vector<Property> rootProperties;
};

xcb_connection_t* connection = nullptr;
xcb_window_t root = XCB_WINDOW_NONE;

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "vemo-xwindow: " << message << '\n';
    std::exit(2);
}

xcb_atom_t atom(const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!reply)
        fail("cannot intern " + name);
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

std::optional<uint32_t> number(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Characters beyond Latin-1 become '?'.
std::string latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
            out += code <= 0xFF ? static_cast<char>(code) : '?';
        } else if ((c & 0xC0) != 0x80) {
            out += '?';
        }
    }
    return out;
}

// Compound text as Xlib makes it from UTF-8: Latin-1 where it can, escape sequences to other
// character sets where it cannot.
std::string compoundText(const std::string& utf8)
{
    static Display* display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the display with Xlib");
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property) != Success)
        fail("cannot encode compound text");
    const std::string bytes(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return bytes;
}

bool setProperty(xcb_window_t window, const Property& property)
{
    const xcb_atom_t name = atom(property.name);
    if (property.type == "COMPOUND_TEXT") {
        const std::string bytes = compoundText(property.value);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, atom("COMPOUND_TEXT"), 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
        return true;
    }
    if (property.type == "UTF8_STRING" || property.type == "STRING") {
        const bool isLatin1 = property.type == "STRING";
        const std::string bytes = isLatin1 ? latin1(property.value) : property.value;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name,
                            isLatin1 ? xcb_atom_t(XCB_ATOM_STRING) : atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
        return true;
    }
    uint32_t value = 0;
    xcb_atom_t type = XCB_ATOM_CARDINAL;
    if (property.type == "ATOM") {
        type = XCB_ATOM_ATOM;
        value = atom(property.value);
    } else if (property.type == "CARDINAL" || property.type == "WINDOW") {
        type = property.type == "WINDOW" ? XCB_ATOM_WINDOW : XCB_ATOM_CARDINAL;
        const std::optional<uint32_t> parsed = number(property.value);
        if (!parsed)
            return false;
        value = *parsed;
    } else {
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, type, 32, 1, &value);
    return true;
}

void setActive(xcb_window_t window)
{
    const xcb_atom_t supported[] = {atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_NAME"), atom("_NET_WM_PID")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 3,
                        supported);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
}

// Waits until the server has handled everything sent, so whoever reads our output sees it done.
void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

template <typename Next>
Property propertyArguments(Next& next, int& i)
{
    Property property;
    property.name = next(i);
    property.type = next(i);
    property.value = next(i);
    return property;
}

Options parse(int argc, char** argv)
{
    Options options;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            fail(std::string("missing value after ") + argv[i]);
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title") {
            options.properties.push_back({"_NET_WM_NAME", "UTF8_STRING", value(i)});
        } else if (arg == "--wm-name") {
            options.properties.push_back({"WM_NAME", "STRING", value(i)});
        } else if (arg == "--class") {
            std::string text = value(i);
            const size_t comma = text.find(',');
            if (comma == std::string::npos)
                fail("--class wants INSTANCE,CLASS");
            text[comma] = '\0';
            text.push_back('\0');
            options.properties.push_back({"WM_CLASS", "STRING", text});
        } else if (arg == "--pid") {
            options.properties.push_back({"_NET_WM_PID", "CARDINAL", value(i)});
        } else if (arg == "--gtk-app-id") {
            options.properties.push_back({"_GTK_APPLICATION_ID", "UTF8_STRING", value(i)});
        } else if (arg == "--kde-desktop-file") {
            options.properties.push_back({"_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING", value(i)});
        } else if (arg == "--property") {
            options.properties.push_back(propertyArguments(value, i));
        } else if (arg == "--frame") {
            options.frame = true;
        } else if (arg == "--no-wm-state") {
            options.wmState = false;
        } else if (arg == "--activate") {
            options.activate = true;
        } else if (arg == "--set-active") {
            options.setActive = number(value(i));
            if (!options.setActive)
                fail("--set-active wants a window id");
        } else if (arg == "--root-property") {
            options.rootProperties.push_back(propertyArguments(value, i));
        } else if (arg == "--clear-root") {
            options.clearRoot = true;
        } else {
            fail("unknown option " + arg);
        }
    }
    return options;
}

xcb_window_t createWindow(xcb_window_t parent, const xcb_screen_t* screen)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    return window;
}

// Handles one command line; false when it is not understood.
bool command(const std::string& line, xcb_window_t window, xcb_window_t active)
{
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "title")
        return setProperty(window, {"_NET_WM_NAME", "UTF8_STRING", rest});
    if (verb == "property") {
        const size_t first = rest.find(' ');
        const size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
        if (second == std::string::npos)
            return false;
        return setProperty(
            window, {rest.substr(0, first), rest.substr(first + 1, second - first - 1), rest.substr(second + 1)});
    }
    if (verb == "delete" && !rest.empty()) {
        xcb_delete_property(connection, window, atom(rest));
        return true;
    }
    if (verb == "activate") {
        setActive(active);
        return true;
    }
    if (verb == "destroy") {
        xcb_destroy_window(connection, active);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        fail("cannot connect to the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    root = screen->root;

    if (options.clearRoot || options.setActive || !options.rootProperties.empty()) {
        if (options.clearRoot) {
            xcb_delete_property(connection, root, atom("_NET_ACTIVE_WINDOW"));
            xcb_delete_property(connection, root, atom("_NET_SUPPORTED"));
        }
        if (options.setActive)
            setActive(*options.setActive);
        for (const Property& property : options.rootProperties) {
            if (!setProperty(root, property))
                fail("bad property " + property.name);
        }
        sync();
        xcb_disconnect(connection);
        return 0;
    }

    const xcb_window_t frame = options.frame ? createWindow(root, screen) : xcb_window_t(XCB_WINDOW_NONE);
    const xcb_window_t window = createWindow(options.frame ? frame : root, screen);
    for (const Property& property : options.properties) {
        if (!setProperty(window, property))
            fail("bad property " + property.name);
    }
    if (options.wmState) {
        // WithdrawnState 0, NormalState 1; no icon window.
        const uint32_t state[] = {1, XCB_WINDOW_NONE};
        const xcb_atom_t wmState = atom("WM_STATE");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, state);
    }
    xcb_map_window(connection, window);
    if (options.frame)
        xcb_map_window(connection, frame);
    const xcb_window_t active = options.frame ? frame : window;
    if (options.activate)
        setActive(active);
    sync();
    std::cout << window << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        const bool isDone = command(line, window, active);
        sync();
        std::cout << (isDone ? "ok" : "error") << std::endl;
    }
    xcb_disconnect(connection);
    return 0;
}
