// The answer typed into the new-order prompt: a number for a new empty case, "B" with one
// further character and the new number for a copy of the case on screen, anything else
// nothing. Used by Neu, which asks until the answer ends the asking.
#pragma once

#include <string>

namespace zev::cases {

enum class OrderAction { None, NewCase, Copy };

struct OrderAnswer {
    double number = 0;      // the number taken from the answer
    OrderAction action = OrderAction::None;
};

// Reads an answer: with a leading "B" or "b" the number comes from characters 3 to 8 of the
// answer padded to eight, otherwise from the whole answer (its leading digits). The action
// is NewCase when the whole answer's value is above 0, Copy when it is not and it begins
// with "B", None otherwise.
OrderAnswer readOrderAnswer(const std::string& answer);

// What the prompt does with an answer, given whether a case with its number exists.
enum class PromptVerdict { Accept, TooLong, Taken, NoNumber };
PromptVerdict judgeOrderAnswer(const OrderAnswer& a, bool numberExists);

// The prompt titles.
std::string newOrderTitle();
std::string tooLongTitle();
std::string takenTitle();

}  // namespace zev::cases
