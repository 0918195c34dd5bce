// Registration of the print preview: the preview dialog BPreview and the classes XbpPreview
// (the page preview control) and BlattFA (the sheet parameter editor) in the function
// registry, so that the sheet print driver and stored expressions reach them by name.
#pragma once

namespace zev::preview {

void registerFunctions();

}  // namespace zev::preview
