#include "tree/EditorWindows.h"

#include "tree/FilterEditView.h"
#include "tree/ProjectEditView.h"
#include "widgets/FloatingWindow.h"
#include "widgets/LayoutConstants.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vemo {

namespace {

QString windowTitle(const char* text) { return QCoreApplication::translate("vemo::ProjectTreeView", text); }

QPoint originOffsetFor(int referenceHeight) { return QPoint(10, -(referenceHeight / 2 + 15)); }

// Near a screen edge the window moves in so that all of it shows.
FloatingWindow* keptOnScreen(FloatingWindow* window)
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        return window;
    const QRect available = screen->availableGeometry();
    QRect frame = window->geometry();
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    window->setGeometry(frame);
    return window;
}

std::function<void()> closeThen(std::function<void()> closeWindow, std::function<void()> afterClose)
{
    return [closeWindow = std::move(closeWindow), afterClose = std::move(afterClose)] {
        closeWindow();
        if (afterClose)
            afterClose();
    };
}

} // namespace

QPoint projectEditorOriginOffset() { return originOffsetFor(layout::projectEditWindowRect.height()); }

QPoint filterEditorOriginOffset() { return originOffsetFor(layout::filterEditWindowRect.height()); }

FloatingWindow* openProjectEditorWindow(ProjectTreeViewModel& treeModel, std::optional<QUuid> projectId,
                                        ModelContext& modelContext, const EditorServices& services,
                                        std::function<void()> afterClose, QPoint originOffset)
{
    const QString title = projectId ? windowTitle("Edit Project") : windowTitle("New Project");
    const auto makeView = [&](std::function<void()> closeWindow) {
        return new ProjectEditView(treeModel, projectId, closeThen(std::move(closeWindow), afterClose), modelContext,
                                   services);
    };
    FloatingWindow* window =
        keptOnScreen(openFloatingWindow(title, makeView, layout::projectEditWindowRect.size(), originOffset));
    window->setAccessibleName(title);
    return window;
}

FloatingWindow* openFilterEditorWindow(ProjectTreeViewModel& treeModel, const QUuid& projectId,
                                       std::optional<QUuid> filterId, ModelContext& modelContext,
                                       ContentViewState& state, const EditorServices& services,
                                       std::function<void()> afterClose)
{
    const QString title = filterId ? windowTitle("Edit Filter") : windowTitle("New Filter");
    const auto makeView = [&](std::function<void()> closeWindow) {
        return new FilterEditView(treeModel, projectId, filterId, closeThen(std::move(closeWindow), afterClose),
                                  modelContext, state, services);
    };
    FloatingWindow* window = keptOnScreen(
        openFloatingWindow(title, makeView, layout::filterEditWindowRect.size(), filterEditorOriginOffset()));
    window->setAccessibleName(title);
    return window;
}

FloatingWindow* openPrefilledFilterEditorWindow(const QString& title, ProjectTreeViewModel& treeModel,
                                                const QUuid& projectId, const FilterPrefill& prefill,
                                                ModelContext& modelContext, ContentViewState& state,
                                                const EditorServices& services, std::function<void()> afterClose)
{
    const auto makeView = [&](std::function<void()> closeWindow) {
        return new FilterEditView(treeModel, projectId, prefill, closeThen(std::move(closeWindow), afterClose),
                                  modelContext, state, services);
    };
    FloatingWindow* window = keptOnScreen(
        openFloatingWindow(title, makeView, layout::filterEditWindowRect.size(), filterEditorOriginOffset()));
    window->setAccessibleName(title);
    return window;
}

} // namespace vemo
