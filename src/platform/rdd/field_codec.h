// Field bytes <-> run-time values: C text, N number with the field's width and decimals,
// D date, L logical, M memo text held in the memo file.
#pragma once

#include <string>

#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/memo_file.h"
#include "platform/rt/value.h"

namespace zev::rdd {

// The value of a field (bytes at `field`, field.len long). Blank N gives 0 with the field's
// width, blank D the empty date, blank L false, a memo its text ("" without a memo file).
Value decodeField(const DbfField& f, const char* bytes, const MemoFile* memo);

// The number a numeric field's bytes hold (0 for blanks or overflow asterisks).
double decodeNumber(const char* bytes, size_t len);

// Writes a value into a field's bytes. A value of the wrong type is error 1020 (data type);
// a number too wide for the field is stored as asterisks and reported as error 1021 (data
// width). A memo text goes into the memo file first (its old block reused when it fits).
void encodeField(const DbfField& f, const Value& v, char* bytes, MemoFile* memo,
                 const std::string& fileName);

// The memo block number a memo field's bytes name (0 = none).
uint32_t memoBlock(const char* bytes);

}  // namespace zev::rdd
