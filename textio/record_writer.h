// Record writing: one write statement becomes exactly one record, in free format or in the
// fields of an edit format such as "(A,F8.3)"; and nearestInteger for the samples.
//
// A write statement, as the tool writes it:
//   beginStatement(source, number, false, false);
//   beginWrite(connection, "(A,F8.3)");   // or nullptr for free format
//   writeCharacter("# pixsiz ", 9); writeReal(pixsiz);
//   endWrite();
//   endStatement();
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// Starts the record on the connection (-1 means the console). `editFormat` is a parenthesised
// list of descriptors (A, Iw, Fw.d, nX) or nullptr for free format.
void beginWrite(int32_t connection, const char* editFormat);
void writeCharacter(const char* text, size_t length);
void writeInteger(int32_t value);
void writeReal(float value);
void endWrite();

// The nearest 32-bit integer, halves away from zero; NaN, infinities and values outside the
// 32-bit range give -2147483648.
int32_t nearestInteger(float value);

}  // namespace textio
