#include "widgets/FloatingWindow.h"

#include "widgets/AccessibleWindow.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace vemo {

FloatingWindow::FloatingWindow(const QString& title, const ContentFactory& makeContent, const QSize& contentSize,
                               QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_contentSize(contentSize)
{
    readAsWindow(staticMetaObject);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    m_content = makeContent([window = QPointer<FloatingWindow>(this)] {
        if (window)
            window->close();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content, 0, Qt::AlignCenter);
    m_content->setFixedSize(contentSize);
    resize(contentSize);
}

QRect FloatingWindow::placement(const QPoint& pointer, const QSize& contentSize, const QPoint& originOffset)
{
    // The bottom edge lies originOffset.y() above the pointer, which is below it in Qt's
    // downward y.
    const int left = pointer.x() + originOffset.x();
    const int bottom = pointer.y() - originOffset.y();
    return QRect(left, bottom - contentSize.height(), contentSize.width(), contentSize.height());
}

void FloatingWindow::showFromPointer(const QPoint& originOffset) { showAt(QCursor::pos(), originOffset); }

void FloatingWindow::showAt(const QPoint& pointer, const QPoint& originOffset)
{
    setGeometry(placement(pointer, m_contentSize, originOffset));
    show();
    raise();
    activateWindow();
}

void FloatingWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Only presses on the background reach this widget: controls take their own.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_isDragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FloatingWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_isDragging)
        return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - m_dragOffset);
}

void FloatingWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_isDragging = false;
    QWidget::mouseReleaseEvent(event);
}

FloatingWindow* openFloatingWindow(const QString& title, const FloatingWindow::ContentFactory& makeContent,
                                   const QSize& contentSize, const QPoint& originOffset, const QList<QAction*>& actions)
{
    auto* window = new FloatingWindow(title, makeContent, contentSize);
    window->addActions(actions);
    window->showFromPointer(originOffset);
    return window;
}

QRect centredPlacement(const QSize& size, const QRect& anchor, const QRect& available)
{
    QRect rect(QPoint(), size);
    rect.moveCenter(anchor.center());
    // Past the right or bottom edge first, so that a window larger than the free area keeps
    // its top-left corner, with the title bar, on screen.
    rect.moveRight(qMin(rect.right(), available.right()));
    rect.moveBottom(qMin(rect.bottom(), available.bottom()));
    rect.moveLeft(qMax(rect.left(), available.left()));
    rect.moveTop(qMax(rect.top(), available.top()));
    return rect;
}

void placeCentredOver(QWidget& window, const QWidget* anchor)
{
    const bool isAnchored = anchor && anchor->isVisible();
    QScreen* screen = isAnchored ? anchor->screen() : window.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const QRect frame =
        centredPlacement(window.frameGeometry().size(), isAnchored ? anchor->frameGeometry() : available,
                         available.isEmpty() ? QRect(QPoint(), window.size()) : available);
    window.move(frame.topLeft());
}

} // namespace vemo
