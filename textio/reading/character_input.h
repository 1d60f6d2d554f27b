// CHARACTER values of free-format input: undelimited values, quoted values over several records
// with doubled delimiters, and their repeat counts.
//   ‹abc,def› → ‹abc›   ‹'it''s'› → ‹it's›   ‹12*x› → ‹x› for twelve items   ‹12x› → ‹12x›
#pragma once

#include <cstdint>

#include "textio/reading/list_input.h"
#include "textio/reading/value_text.h"

namespace textio {

// Reads the value whose first character, neither a terminator nor a mark, stands at the
// position of the current record, collecting its characters in `text`. Leaves the character
// that ends the value put back. After a condition the source is stopped.
ListValue readCharacterValue(CharacterSource& source, ValueText& text, int32_t itemNumber);

}  // namespace textio
