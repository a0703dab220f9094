#include "platform/X11WindowProbe.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vemo {

namespace {

// Caps in bytes for what other programs store on their windows.
constexpr uint32_t kMaxTitleBytes = 16 * 1024;
// Xlib garbles a run of more than 4095 two-byte characters; this much compound text holds none.
constexpr qsizetype kMaxCompoundTextBytes = 8 * 1024;
constexpr uint32_t kMaxIdBytes = 1024;
constexpr uint32_t kMaxSupportedAtoms = 4096;
// Frames of reparenting window managers are shallow; the client sits one or two levels down.
constexpr int kMaxFrameDepth = 2;
constexpr uint32_t kMaxFrameChildren = 64;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          uint32_t maxBytes)
{
    // The length is counted in 32-bit units.
    return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4);
}

// The reply of a property request; `isGone` is set when the window no longer exists.
Reply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie, bool* isGone)
{
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    if (error) {
        if (error->error_code == XCB_WINDOW && isGone)
            *isGone = true;
        std::free(error);
        return nullptr;
    }
    return reply;
}

// The bytes of an 8-bit property of one of the accepted types, up to the first NUL; nothing
// for a missing property or one of another type or format. `isTruncated` tells whether the
// property went beyond the requested length.
std::optional<QByteArray> bytesOf(const xcb_get_property_reply_t* reply, std::initializer_list<xcb_atom_t> types,
                                  xcb_atom_t* type = nullptr, bool* isTruncated = nullptr)
{
    if (!reply || reply->format != 8 || std::find(types.begin(), types.end(), reply->type) == types.end())
        return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    const auto* nul = static_cast<const char*>(std::memchr(data, 0, static_cast<size_t>(length)));
    if (type)
        *type = reply->type;
    if (isTruncated)
        *isTruncated = reply->bytes_after > 0 && !nul;
    return QByteArray(data, nul ? static_cast<int>(nul - data) : length);
}

// Drops a multi-byte sequence that the length cap cut in two.
void chopIncompleteUtf8(QByteArray& bytes)
{
    qsizetype continuation = 0;
    qsizetype i = bytes.size() - 1;
    while (i >= 0 && continuation < 4 && (static_cast<uchar>(bytes[i]) & 0xC0) == 0x80) {
        ++continuation;
        --i;
    }
    if (i < 0)
        return;
    const auto lead = static_cast<uchar>(bytes[i]);
    const qsizetype expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (continuation + 1 < expected)
        bytes.truncate(i);
}

std::optional<uint32_t> cardinalOf(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply));
}

QString textOf(const QByteArray& bytes, bool isUtf8)
{
    return isUtf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

} // namespace

X11WindowProbe::X11WindowProbe(QByteArray displayName) : m_displayName(std::move(displayName))
{
    // XWayland answers for X11 clients only: while native windows are in front its active
    // window is stale, so a Wayland session is not sampled at all.
    m_isWayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                  || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

X11WindowProbe::~X11WindowProbe()
{
    disconnect();
    // Closing waits for the server's answer; on a broken connection Xlib would end the process.
    if (m_xlib && !xcb_connection_has_error(XGetXCBConnection(m_xlib)))
        XCloseDisplay(m_xlib);
}

void X11WindowProbe::disconnect()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_root = XCB_WINDOW_NONE;
    m_hasRes = false;
    m_atoms = {};
}

bool X11WindowProbe::connect()
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    disconnect();
    if (m_isWayland)
        return false;
    int screenNumber = 0;
    m_connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        disconnect();
        return false;
    }
    m_root = screens.data->root;

    struct Name {
        const char* text;
        xcb_atom_t* atom;
    };
    const Name names[] = {
        {"_NET_ACTIVE_WINDOW", &m_atoms.netActiveWindow},
        {"_NET_SUPPORTED", &m_atoms.netSupported},
        {"_NET_WM_NAME", &m_atoms.netWmName},
        {"_NET_WM_PID", &m_atoms.netWmPid},
        {"UTF8_STRING", &m_atoms.utf8String},
        {"COMPOUND_TEXT", &m_atoms.compoundText},
        {"_GTK_APPLICATION_ID", &m_atoms.gtkApplicationId},
        {"_KDE_NET_WM_DESKTOP_FILE", &m_atoms.kdeDesktopFile},
        {"WM_STATE", &m_atoms.wmState},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Name& name : names)
        cookies.push_back(xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name.text)), name.text));
    bool isComplete = true;
    for (size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
        if (reply)
            *names[i].atom = reply->atom;
        else
            isComplete = false;
    }
    if (!isComplete) {
        disconnect();
        return false;
    }

    // The client-id request of the resource extension exists from version 1.2.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
    if (res && res->present) {
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(m_connection, xcb_res_query_version(m_connection, 1, 2), nullptr));
        m_hasRes = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
    return true;
}

bool X11WindowProbe::isTrusted()
{
    if (!connect())
        return false;
    const auto supportedCookie = requestProperty(m_connection, m_root, m_atoms.netSupported, kMaxSupportedAtoms * 4);
    const auto activeCookie =
        xcb_get_property(m_connection, 0, m_root, m_atoms.netActiveWindow, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    const auto supported = takeProperty(m_connection, supportedCookie, nullptr);
    const auto active = takeProperty(m_connection, activeCookie, nullptr);
    if (supported && supported->type == XCB_ATOM_ATOM && supported->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
        const int count = xcb_get_property_value_length(supported.get()) / 4;
        if (std::find(atoms, atoms + count, m_atoms.netActiveWindow) != atoms + count)
            return true;
    }
    return active && active->type != XCB_ATOM_NONE;
}

std::optional<xcb_window_t> X11WindowProbe::activeWindow()
{
    const auto cookie =
        xcb_get_property(m_connection, 0, m_root, m_atoms.netActiveWindow, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    const auto reply = takeProperty(m_connection, cookie, nullptr);
    const std::optional<uint32_t> window = cardinalOf(reply.get(), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    return *window;
}

std::optional<FrontWindow> X11WindowProbe::frontWindow()
{
    if (!connect())
        return std::nullopt;
    const std::optional<xcb_window_t> active = activeWindow();
    if (!active)
        return std::nullopt;
    bool hasWmState = false;
    std::optional<FrontWindow> window = readWindow(*active, &hasWmState);
    // A window manager may name its frame, which carries none of the client's properties.
    if (window && !hasWmState && !window->title && window->wmClassInstance.isEmpty()
        && window->wmClassClass.isEmpty()) {
        if (const std::optional<xcb_window_t> client = clientOf(*active))
            return readWindow(*client, &hasWmState);
    }
    return window;
}

std::optional<xcb_window_t> X11WindowProbe::clientOf(xcb_window_t frame)
{
    std::vector<xcb_window_t> level{frame};
    for (int depth = 0; depth < kMaxFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_window_t> children;
        for (const xcb_window_t parent : level) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
            if (!tree)
                continue;
            const xcb_window_t* list = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            // Topmost child first: the stacking order lists it last.
            for (int i = count - 1; i >= 0 && children.size() < kMaxFrameChildren; --i)
                children.push_back(list[i]);
        }
        std::vector<xcb_get_property_cookie_t> cookies;
        for (const xcb_window_t child : children)
            cookies.push_back(
                xcb_get_property(m_connection, 0, child, m_atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
        std::optional<xcb_window_t> client;
        for (size_t i = 0; i < cookies.size(); ++i) {
            const auto reply = takeProperty(m_connection, cookies[i], nullptr);
            if (!client && reply && reply->type == m_atoms.wmState)
                client = children[i];
        }
        if (client)
            return client;
        level = std::move(children);
    }
    return std::nullopt;
}

std::optional<FrontWindow> X11WindowProbe::readWindow(xcb_window_t window, bool* hasWmState)
{
    xcb_connection_t* c = m_connection;
    const auto netWmName = requestProperty(c, window, m_atoms.netWmName, kMaxTitleBytes);
    const auto wmName = requestProperty(c, window, XCB_ATOM_WM_NAME, kMaxTitleBytes);
    const auto wmClass = requestProperty(c, window, XCB_ATOM_WM_CLASS, kMaxIdBytes);
    const auto gtkId = requestProperty(c, window, m_atoms.gtkApplicationId, kMaxIdBytes);
    const auto kdeFile = requestProperty(c, window, m_atoms.kdeDesktopFile, kMaxIdBytes);
    const auto netWmPid = requestProperty(c, window, m_atoms.netWmPid, 4);
    const auto wmState = xcb_get_property(c, 0, window, m_atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    xcb_res_query_client_ids_cookie_t clientIds{};
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    if (m_hasRes)
        clientIds = xcb_res_query_client_ids(c, 1, &spec);

    bool isGone = false;
    const auto netWmNameReply = takeProperty(c, netWmName, &isGone);
    const auto wmNameReply = takeProperty(c, wmName, &isGone);
    const auto wmClassReply = takeProperty(c, wmClass, &isGone);
    const auto gtkIdReply = takeProperty(c, gtkId, &isGone);
    const auto kdeFileReply = takeProperty(c, kdeFile, &isGone);
    const auto netWmPidReply = takeProperty(c, netWmPid, &isGone);
    const auto wmStateReply = takeProperty(c, wmState, &isGone);
    qint64 resPid = 0;
    if (m_hasRes) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(c, clientIds, &error));
        std::free(error);
        if (ids) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length == 4) {
                    resPid = *xcb_res_client_id_value_value(it.data);
                    break;
                }
            }
        }
    }
    if (isGone)
        return std::nullopt;

    FrontWindow front;
    front.windowId = window;
    *hasWmState = wmStateReply && wmStateReply->type == m_atoms.wmState;

    bool isTruncated = false;
    if (auto title = bytesOf(netWmNameReply.get(), {m_atoms.utf8String}, nullptr, &isTruncated)) {
        if (isTruncated)
            chopIncompleteUtf8(*title);
        front.title = QString::fromUtf8(*title);
    } else {
        xcb_atom_t type = XCB_ATOM_NONE;
        if (auto legacy = bytesOf(wmNameReply.get(), {XCB_ATOM_STRING, m_atoms.utf8String, m_atoms.compoundText}, &type,
                                  &isTruncated)) {
            // Compound text starts out in Latin-1; only escape sequences switch character sets.
            if (type == m_atoms.utf8String) {
                if (isTruncated)
                    chopIncompleteUtf8(*legacy);
                front.title = QString::fromUtf8(*legacy);
            } else if (type == XCB_ATOM_STRING || !legacy->contains('\x1b')) {
                front.title = QString::fromLatin1(*legacy);
            } else {
                front.title = decodeCompoundText(*legacy);
            }
        }
    }

    if (wmClassReply && wmClassReply->format == 8
        && (wmClassReply->type == XCB_ATOM_STRING || wmClassReply->type == m_atoms.utf8String)) {
        const QByteArray raw(static_cast<const char*>(xcb_get_property_value(wmClassReply.get())),
                             xcb_get_property_value_length(wmClassReply.get()));
        const QList<QByteArray> parts = raw.split('\0');
        const bool isUtf8 = wmClassReply->type == m_atoms.utf8String;
        front.wmClassInstance = textOf(parts.value(0), isUtf8);
        front.wmClassClass = textOf(parts.value(1), isUtf8);
    }
    xcb_atom_t type = XCB_ATOM_NONE;
    if (auto id = bytesOf(gtkIdReply.get(), {m_atoms.utf8String, XCB_ATOM_STRING}, &type))
        front.gtkApplicationId = textOf(*id, type == m_atoms.utf8String);
    if (auto file = bytesOf(kdeFileReply.get(), {m_atoms.utf8String, XCB_ATOM_STRING}, &type))
        front.kdeDesktopFile = textOf(*file, type == m_atoms.utf8String);

    // The server knows which process made the window; _NET_WM_PID is only the client's claim.
    if (resPid > 0)
        front.pid = resPid;
    else if (const std::optional<uint32_t> pid = cardinalOf(netWmPidReply.get(), XCB_ATOM_CARDINAL); pid && *pid > 0)
        front.pid = *pid;
    return front;
}

// Nothing when no Xlib display can be opened or Xlib cannot convert the text. Xlib reads
// compound text with its own character-set tables, whatever the locale.
std::optional<QString> X11WindowProbe::decodeCompoundText(const QByteArray& bytes)
{
    if (!m_xlib) {
        m_xlib = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
        if (!m_xlib)
            return std::nullopt;
        // Interned once, together: the conversions look both up and then find them cached,
        // so decoding never waits for the server.
        char* names[] = {const_cast<char*>("COMPOUND_TEXT"), const_cast<char*>("UTF8_STRING")};
        Atom atoms[2] = {};
        XInternAtoms(m_xlib, names, 2, False, atoms);
        m_xlibCompoundText = atoms[0];
    }
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
    property.encoding = m_xlibCompoundText;
    property.format = 8;
    property.nitems = static_cast<unsigned long>(std::min(bytes.size(), kMaxCompoundTextBytes));
    char** list = nullptr;
    int count = 0;
    // A positive result counts the characters Xlib could not convert; the rest is kept.
    const int result = Xutf8TextPropertyToTextList(m_xlib, &property, &list, &count);
    std::optional<QString> text;
    if (result >= 0 && count > 0 && list) {
        QByteArray utf8(list[0]);
        if (utf8.size() > qsizetype(kMaxTitleBytes)) {
            utf8.truncate(kMaxTitleBytes);
            chopIncompleteUtf8(utf8);
        }
        text = QString::fromUtf8(utf8);
    }
    if (list)
        XFreeStringList(list);
    return text;
}

} // namespace vemo
