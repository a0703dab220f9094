#pragma once

#include "tree/EditorServices.h"
#include "tree/FilterEditView.h"

#include <QPoint>
#include <QUuid>

#include <functional>
#include <optional>

namespace vemo {

class ContentViewState;
class FloatingWindow;
class ModelContext;
class ProjectTreeViewModel;

// Where an editor window's lower-left corner goes from the pointer (x right, y up): just right
// of it and about centred on it vertically.
QPoint projectEditorOriginOffset();
QPoint filterEditorOriginOffset();

// Opens an editor in a floating window placed from the pointer. The editor's close action
// closes the window, then runs `afterClose` (the opener's part: saving the tree, reloading the
// views). Every call opens a window of its own.
FloatingWindow* openProjectEditorWindow(ProjectTreeViewModel& treeModel, std::optional<QUuid> projectId,
                                        ModelContext& modelContext, const EditorServices& services,
                                        std::function<void()> afterClose, QPoint originOffset);

FloatingWindow* openFilterEditorWindow(ProjectTreeViewModel& treeModel, const QUuid& projectId,
                                       std::optional<QUuid> filterId, ModelContext& modelContext,
                                       ContentViewState& state, const EditorServices& services,
                                       std::function<void()> afterClose);
// A new filter of `projectId` prefilled with `prefill`, in a window titled `title`.
FloatingWindow* openPrefilledFilterEditorWindow(const QString& title, ProjectTreeViewModel& treeModel,
                                                const QUuid& projectId, const FilterPrefill& prefill,
                                                ModelContext& modelContext, ContentViewState& state,
                                                const EditorServices& services, std::function<void()> afterClose);

} // namespace vemo
