// The row statement's fast path: a free-format record of the nearest integers of a row of reals,
// rendered straight into the connection's output area, beside the held output, and handed on
// from there: it never passes through the record buffer, and moves at most once, when it joins
// held output.
//
// It takes every connection and every value, as long as the worst case of the record (twelve
// characters an item) fits in the room the output area can give: up to some 4,700 items. Longer
// records go the general way: beginWrite, a run of integer items, endWrite. Whether the record
// then joins the held output, becomes it, or passes on at once is decided by its length exactly
// as for a record from the record buffer, so the operating system sees the same writes.
//
// The record is rendered from its line feed backwards, last item first (item_text_before.h),
// sixteen items at a time where the processor has AVX2 (row_text_avx2.h), else eight at a time
// with SSE2 (row_text_sse2.h), as long as their values are small; one at a time otherwise.
#include "textio/rows/rounded_record.h"

#include <cstdint>
#include <cstring>

#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"
#include "textio/rows/item_text_before.h"
#include "textio/rows/row_text_avx2.h"
#include "textio/rows/row_text_sse2.h"
#include "textio/vector_support.h"
#include "textio/writing/integer_text.h"
#include "textio/writing/record_writer.h"

namespace textio {
namespace {

constexpr size_t kItemRoom = 12;  // the separator, a sign and ten digits
// The word of the record's first item may start up to six bytes before the record.
constexpr size_t kWordOverhang = 8;

// Renders the items from `first` on so that they end at `at`, eight at a time with SSE2 where
// their values allow, one at a time otherwise; returns the first byte.
inline unsigned char* renderItemsBefore(unsigned char* at, const float* reals, int32_t first,
                                        int32_t count) {
  int32_t i = first;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    if (unsigned char* rendered = renderEightItemsBefore(at, reals + i)) {
      at = rendered;
      continue;
    }
    for (int k = 0; k < 8; ++k) at = renderItemBefore(at, nearestInteger(reals[i + k]));
  }
#endif
  for (; i < count; ++i) at = renderItemBefore(at, nearestInteger(reals[i]));
  return at;
}

#if defined(VANTOR_AVX2_FORMS)
// The same with AVX2, compiled for it so that the sixteen-item form inlines: sixteen items at a
// time, and what is left as above.
VANTOR_AVX2_TARGET unsigned char* renderItemsBeforeAvx2(unsigned char* at, const float* reals,
                                                        int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    if (unsigned char* rendered = renderSixteenItemsBefore(at, reals + i)) {
      at = rendered;
      continue;
    }
    for (int k = 0; k < 16; ++k) at = renderItemBefore(at, nearestInteger(reals[i + k]));
  }
  return renderItemsBefore(at, reals, i, count);
}
#endif

// Renders the record's items and line feed so that they end at `end`; returns the first byte.
// The processor's AVX2 is asked once a record.
unsigned char* renderRecordBefore(unsigned char* end, const float* reals, int32_t count) {
  unsigned char* at = end;
  *--at = '\n';
#if defined(VANTOR_AVX2_FORMS)
  if (avx2InUse()) return renderItemsBeforeAvx2(at, reals, count);
#endif
  return renderItemsBefore(at, reals, 0, count);
}

void writeRecordInGeneral(int32_t connection, const float* reals, int32_t count) {
  beginWrite(connection, nullptr);
  const float* real = reals + count;
  writeIntegers(count, [&real] { return nearestInteger(*--real); });
  endWrite();
}

}  // namespace

void writeNearestIntegerRecord(int32_t connection, const float* reals, int32_t count) {
  if (count < 0) count = 0;
  size_t room = static_cast<size_t>(count) * kItemRoom + 1 + kWordOverhang;
  if (room > kMaxRoomInPlace) return writeRecordInGeneral(connection, reals, count);
  TextUnit* unit = startWrite(connection);
  if (unit == nullptr) return;
  unsigned char* end = roomInPlace(*unit, room);
  unsigned char* first = renderRecordBefore(end, reals, count);
  finishWriteInPlace(*unit, end, static_cast<size_t>(end - first));
}

}  // namespace textio
