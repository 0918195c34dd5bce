#include "start/file_kind_notice.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/file_rights.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rt/error.h"
#include "platform/xbp/dialogs.h"
#include "start/error_handler.h"
#include "start/table_thread.h"

namespace zev::start {

const char* const kNoPlainFileTitle = "Datei wird nicht beachtet";

namespace {
std::mutex metMutex;
std::vector<std::string> met;  // the texts to show at the start
bool starting = true;

void noteNoPlainFile(const std::string& path, unsigned mode) {
    const std::string text = noPlainFileText(path, mode);
    logNotice("Dateien", text, path);
    std::lock_guard<std::mutex> guard(metMutex);
    if (starting) met.push_back(text);
}
}  // namespace

void installNoPlainFileNotice() {
    {
        std::lock_guard<std::mutex> guard(metMutex);
        starting = true;
        met.clear();
    }
    rdd::setNoPlainFileHook(&noteNoPlainFile);
}

void showNoPlainFilesMet() {
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> guard(metMutex);
        starting = false;
        texts.swap(met);
    }
    if (texts.empty()) return;
    std::string text;
    for (const std::string& t : texts) text += (text.empty() ? "" : " ; ; ") + t;
    onWindowThread([&] { xbp::MsgBox(boxLines(text), kNoPlainFileTitle); });
}

}  // namespace zev::start
