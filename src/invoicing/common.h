// Small helpers shared by the screens of the invoicing subsystem: the work areas they use,
// field access by the names the currency variables hold, the value of a text, money in
// exact cents, the scale factor of the 800-pixel design and the installation variants.
#pragma once

#include <string>

#include "platform/base/cp850.h"
#include "platform/rdd/work_area.h"
#include "platform/rt/error.h"
#include "platform/rt/value.h"
#include "platform/xbp/xbppart.h"

namespace zev::invoicing {

using namespace zev::literals;

// Fixed work areas.
constexpr int kCases = 1;       // best
constexpr int kInsurance = 2;   // vv
constexpr int kLines = 3;       // auftr
constexpr int kArticles = 6;    // art
constexpr int kSeries = 8;      // serie
constexpr int kInvoiceCopy = 13;
constexpr int kBatchCopy = 14;
// The table the invoice and batch work copies stand for (what a failed write of one is logged as).
inline constexpr const char* kLinesTable = "auftr.dbf";

rdd::WorkArea& area(int n);
// Selects work area n; answers the area selected before.
int selectArea(int n);
// Selects the remembered area again when the scope ends.
struct AreaBack {
    int old;
    ~AreaBack();
};

// Field access by name; a field the table does not have reads NIL and is not written.
Value field(rdd::WorkArea& a, const std::string& name);
void setField(rdd::WorkArea& a, const std::string& name, const Value& v);
std::string fieldText(rdd::WorkArea& a, const std::string& name);
double fieldNum(rdd::WorkArea& a, const std::string& name);

// Declared (or global) variables.
std::string varText(const char* name);
double varNum(const char* name);
Value obj(const xbp::XbpPtr& p);

// The value of a text: the number it begins with, leading blanks skipped; 0 otherwise.
double textValue(const std::string& s);
// Trailing blanks removed; leading blanks removed; both.
std::string rtrim(std::string s);
std::string ltrim(const std::string& s);
std::string alltrim(const std::string& s);
// ASCII letters upper-cased (invoice selectors, sheet names).
std::string upperText(std::string s);
// Cut or filled with blanks on the right (padR) or left (padL) to n characters.
std::string padR(const std::string& s, size_t n);
std::string padL(const std::string& s, size_t n);
// Str(n, width, dec).
std::string strNum(double v, int width, int dec = 0);

// Money in exact cents: rounded half away from zero to two decimals.
double round2(double v);
long long cents(double v);

// Amount of the current line in the leading currency (field named by b_g).
double lineAmount(rdd::WorkArea& a);
// Sets the line's amount in the leading currency and its twin in the other currency
// (amount / xfaktor with DM leading, amount * xfaktor with EUR leading, to the cent).
void setLineAmount(rdd::WorkArea& a, double amount);
// The other currency's value of an amount of the leading currency.
double twinOf(double amount);

// nV = desktop width / 800, and Int(design * nV).
double scaleFactor();
int scaled(double design, double nV);

// The executable is the installation variant (e.g. "KAVELX.EXE").
bool isVariant(const char* exe);

// The tone of a refused input.
void refuseTone();

// The owner window of an owner argument: a drawing area's cargo, or nothing.
Value ownerOf(const Value& oDlg1);

}  // namespace zev::invoicing
