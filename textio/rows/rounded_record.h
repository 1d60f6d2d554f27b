// The row statement: a whole free-format record of the nearest integers of a row of reals, in
// reverse order, rendered in place where it fits (rounded_record.cpp) and written through the
// general writer of textio/writing/ where it does not.
#pragma once

#include <cstdint>

namespace textio {

// A whole free-format write statement, as beginWrite(connection, nullptr), `count`
// writeInteger calls and endWrite() would make it, byte for byte and condition for condition:
// the items are nearestInteger of reals[count - 1] down to reals[0], a mirrored row. Call it
// between beginStatement and endStatement like the three calls it stands for.
void writeNearestIntegerRecord(int32_t connection, const float* reals, int32_t count);

}  // namespace textio
