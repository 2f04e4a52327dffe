#pragma once
#include "dialogs/dialog_runner.h"

namespace kolvane::dialogs {

// The Qt views ship as a module beside the executable, loaded on the first dialog.
inline constexpr const char* kQtModuleFileName = "libkolvane_dialogs_qt.so";

inline constexpr const char* kCreateDialogRunnerSymbol = "KolvaneCreateDialogRunner";
inline constexpr const char* kDestroyDialogRunnerSymbol = "KolvaneDestroyDialogRunner";
inline constexpr const char* kRenderPreviewSymbol = "KolvaneRenderPreview";

using CreateDialogRunnerFunction = DialogRunner* (*)();
using DestroyDialogRunnerFunction = void (*)(DialogRunner*);
// Takes the arguments of `kolvane preview` (argv[0] is "preview"); returns the exit status.
using RenderPreviewFunction = int (*)(int argc, char** argv);

}  // namespace kolvane::dialogs
