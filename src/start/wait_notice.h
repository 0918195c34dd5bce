// The clerk's side of the table engine's waits for another workstation (rdd::WaitHooks):
// after a moment a notice says what the program waits for and that "Abbrechen" gives the
// wait up (nothing is changed then); after the wait's bound a question asks whether to wait
// on ("Wiederholen") or to give up ("Abbrechen"). Shown on the window thread, whichever
// thread waits; a helper thread of the engine waits without a word.
#pragma once

#include <functional>
#include <string>

#include "platform/rdd/station_waits.h"
#include "platform/rt/error.h"
#include "platform/xbp/xbppart.h"

namespace zev::start {

// Installs the notice as the engine's wait hooks (once; the start of the table engine does).
void installWaitNotice();

// The notice's text while the wait lasts, and the question after its bound. `save` names the
// save that waits ("" when none does).
std::string waitNoticeText(const rdd::StationWait& w, const std::string& save);
std::string waitQuestionText(const rdd::StationWait& w);
extern const char* const kWaitTitle;

// True for the error a wait for another workstation leaves with when the clerk gave it up
// (rdd::kWaitCancelled): the action that waited is not done and nothing of it was changed;
// the screen it came from goes on, as after a lock refused.
bool waitGivenUp(const RtError& e);

// Runs what one event does in the loop of the screen `screen`. A wait for another workstation
// given up inside it leaves that action not done, nothing of it stored, and the clerk where
// they were: false, and the loop goes on. A given-up wait that left a window open above the
// screen (which could not go on), and any other error, go on as errors.
bool doneUnlessWaitGivenUp(const std::function<void()>& action, const xbp::XbpPtr& screen);

// The name of the save running under saveAllOrNothing ("" when none).
const std::string& runningSave();

}  // namespace zev::start
