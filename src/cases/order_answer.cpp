#include "cases/order_answer.h"

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"

namespace zev::cases {

OrderAnswer readOrderAnswer(const std::string& answer) {
    OrderAnswer a;
    const bool copy = !answer.empty() && (answer[0] == 'B' || answer[0] == 'b');
    if (copy) {
        std::string padded = answer;
        if (padded.size() < 8) padded.resize(8, ' ');
        a.number = val(padded.substr(2, 6));
    } else {
        a.number = val(answer);
    }
    if (val(answer) > 0) a.action = OrderAction::NewCase;
    else if (copy) a.action = OrderAction::Copy;
    return a;
}

PromptVerdict judgeOrderAnswer(const OrderAnswer& a, bool numberExists) {
    if (a.number >= 1000000) return PromptVerdict::TooLong;
    if (numberExists && a.number > 0) return PromptVerdict::Taken;
    // A copy needs a number of its own: "B" alone (number 0) is asked again, as at first.
    if (a.action == OrderAction::Copy && a.number <= 0) return PromptVerdict::NoNumber;
    return PromptVerdict::Accept;
}

std::string newOrderTitle() { return "Neue Auftrag-Nr. eingeben :"; }
std::string tooLongTitle() { return "Zu lang! Neue Auftrag-Nr. :"; }
std::string takenTitle() { return "Schon belegt! Neue Auftrag-Nr. :"; }

}  // namespace zev::cases
