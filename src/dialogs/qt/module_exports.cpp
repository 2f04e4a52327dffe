// The module's C entry points, the only symbols it exports.
#include "dialogs/qt/preview.h"
#include "dialogs/qt/qt_dialog_runner.h"

#define KOLVANE_EXPORT extern "C" __attribute__((visibility("default")))

// Ownership passes to the caller, who gives the runner back to KolvaneDestroyDialogRunner.
KOLVANE_EXPORT kolvane::dialogs::DialogRunner* KolvaneCreateDialogRunner() {
  return kolvane::dialogs::MakeQtDialogRunner().release();
}

// Destruction cancels the open dialog and stops the GUI thread; null does nothing.
KOLVANE_EXPORT void KolvaneDestroyDialogRunner(kolvane::dialogs::DialogRunner* runner) {
  delete runner;
}

KOLVANE_EXPORT int KolvaneRenderPreview(int argc, char** argv) {
  return kolvane::dialogs::RenderPreview(argc, argv);
}
