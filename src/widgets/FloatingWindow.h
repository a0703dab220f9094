#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;

namespace vemo {

// A small floating window around one view (the date-range window, the project and filter
// editors): a top-level tool window that stays above the main window, with a title, a close
// button and nothing else, resizable, movable by dragging its background, taking the view's
// own size. It is no dialog: Esc and Return neither close it nor press a button. Its close
// button closes only the window; the view's own close action (which may write its result)
// runs only from the view's controls and ends by closing the window through close().
// The window deletes itself, and its view, when closed.
class FloatingWindow final : public QWidget {
    Q_OBJECT

public:
    // Builds the view, handing it the window's close (which does nothing once the window is
    // gone) for its close action.
    using ContentFactory = std::function<QWidget*(std::function<void()> closeWindow)>;

    // Takes ownership of the content `makeContent` builds, which keeps `contentSize`.
    FloatingWindow(const QString& title, const ContentFactory& makeContent, const QSize& contentSize,
                   QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // Where the content goes when its bottom-left corner is put `originOffset` away from the
    // pointer in the usual bottom-up screen sense (x to the right, y upwards): an offset of
    // (-180, -220) hangs a 360 x 220 view centred below the pointer. Everything is in Qt's
    // top-down screen coordinates.
    static QRect placement(const QPoint& pointer, const QSize& contentSize, const QPoint& originOffset);

    // Shows the window with its content placed from the pointer (QCursor::pos()).
    void showFromPointer(const QPoint& originOffset);
    void showAt(const QPoint& pointer, const QPoint& originOffset);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_content = nullptr;
    QSize m_contentSize;
    // Where a background drag grabbed the window, when the window system cannot move it.
    QPoint m_dragOffset;
    bool m_isDragging = false;
};

// Makes a floating window around the view `makeContent` builds and shows it placed from the
// pointer; `actions` keep their shortcuts in it.
FloatingWindow* openFloatingWindow(const QString& title, const FloatingWindow::ContentFactory& makeContent,
                                   const QSize& contentSize, const QPoint& originOffset,
                                   const QList<QAction*>& actions = {});

// Where a window of `size` goes centred over `anchor` (another window's frame), moved as little
// as needed to lie within `available` (the screen without its panels).
QRect centredPlacement(const QSize& size, const QRect& anchor, const QRect& available);
// Moves `window` centred over `anchor`'s frame, or over its screen's free area when `anchor` is
// null or hidden; the window takes its size hint when it has no size yet.
void placeCentredOver(QWidget& window, const QWidget* anchor);

} // namespace vemo
