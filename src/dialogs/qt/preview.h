#pragma once

namespace kolvane::dialogs {

// `kolvane preview DIALOG --png FILE [...]`: renders one dialog offscreen into a PNG.
int RenderPreview(int argc, char** argv);

}  // namespace kolvane::dialogs
