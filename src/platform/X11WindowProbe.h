#pragma once

#include "capture/DesktopInterfaces.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <optional>

struct _XDisplay;

namespace vemo {

// The window in front on an X11 display, read from the root's _NET_ACTIVE_WINDOW and the
// window's properties. Every property is another program's data: types are checked and
// lengths capped. One connection is kept open and its atoms are interned once; the
// properties of a window are requested together, so a sample costs one or two round trips.
// Main thread only.
class X11WindowProbe final : public WindowProbe {
public:
    // `displayName` empty: $DISPLAY.
    explicit X11WindowProbe(QByteArray displayName = {});
    ~X11WindowProbe() override;
    X11WindowProbe(const X11WindowProbe&) = delete;
    X11WindowProbe& operator=(const X11WindowProbe&) = delete;

    // False under a Wayland session, without a reachable display, or when the root does not
    // announce _NET_ACTIVE_WINDOW.
    bool isTrusted() override;
    std::optional<FrontWindow> frontWindow() override;

private:
    struct Atoms {
        xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
        xcb_atom_t netSupported = XCB_ATOM_NONE;
        xcb_atom_t netWmName = XCB_ATOM_NONE;
        xcb_atom_t netWmPid = XCB_ATOM_NONE;
        xcb_atom_t utf8String = XCB_ATOM_NONE;
        xcb_atom_t compoundText = XCB_ATOM_NONE;
        xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
        xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
        xcb_atom_t wmState = XCB_ATOM_NONE;
    };

    bool connect();
    void disconnect();
    std::optional<xcb_window_t> activeWindow();
    std::optional<xcb_window_t> clientOf(xcb_window_t frame);
    std::optional<FrontWindow> readWindow(xcb_window_t window, bool* hasWmState);
    std::optional<QString> decodeCompoundText(const QByteArray& bytes);

    QByteArray m_displayName;
    bool m_isWayland = false;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    bool m_hasRes = false;
    Atoms m_atoms;
    // Compound text that switches character sets is decoded by Xlib, which wants a display of
    // its own: opened at the first such title, kept while the probe lives.
    _XDisplay* m_xlib = nullptr;
    unsigned long m_xlibCompoundText = 0;
};

} // namespace vemo
