// The clerk's side of a journal cue this workstation's account may not write: the engine's
// save goes on (rdd::setCueTroubleHook), and once it has ended the clerk is told, once, which
// file lacks which right and that the entries are stored; the error log gets the same.
#pragma once

#include <string>

namespace zev::start {

// Installs the notice as the engine's cue hook (the start of the table engine does).
void installCueNotice();

// The notice for the cue `cuePath` that the account `account` may not write.
std::string cueNoticeText(const std::string& cuePath, const std::string& account);
extern const char* const kCueNoticeTitle;

}  // namespace zev::start
