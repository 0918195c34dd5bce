// The message boxes of the edit controls: a text with only an OK button and no title of
// its own, owned by the application window.
#pragma once

#include <string>

namespace zev::editctl {

void showMessage(const std::string& text);

}  // namespace zev::editctl
