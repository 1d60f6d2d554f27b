// The raster read in two halves (see halved_read.h): choosing where the second half starts, the
// second thread's backward walk over it, the claims that keep the two threads' items apart, and
// the meeting, where the second half is either taken whole or left to the general path.
//
// The two threads store into one list from both ends, and neither knows in advance where they
// meet. Each claims its items before storing them: this thread up to a ceiling, the second
// thread down to a floor. Each publishes its claim and then reads the other's; with both
// operations sequentially consistent, at least one of two overlapping claims sees the other,
// and a thread that sees an overlap stops. So no item is ever stored by both.
#include "textio/reading/halved_read.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "textio/decimal/decimal_to_float.h"
#include "textio/failure_report.h"
#include "textio/free_processor.h"
#include "textio/reading/free_format_reader.h"
#include "textio/reading/numeric_input.h"
#include "textio/reading/plain_items.h"
#include "textio/records/reads_at.h"
#include "textio/samples/plain_decimal.h"
#include "textio/samples/plain_integer.h"

namespace textio {

namespace {

// Below this much of the file after the first record, starting a thread and faulting in its
// buffers cost more than the second half's share saves (an image of 1100 x 1100 five-digit
// samples, 7 MB, was still slower in two threads).
constexpr int64_t kSmallestRest = int64_t{8} << 20;
// The second half is read a block at a time. The first block is held back until the meeting
// (below), so it must hold more items than this thread claims at once.
constexpr size_t kSecondHalfBlockBytes = 128 * 1024;
// This thread claims one item for this many characters of a block at a time: 4,096 items in
// the tool, which a block holds unless its samples and their separators take more than this
// many characters each.
constexpr size_t kCharactersPerClaimedItem = 32;
// The second thread needs little stack; the default would reserve megabytes of address space.
constexpr size_t kSecondThreadStack = 256 * 1024;

// The plain single-sample paths look this many characters ahead of a sample, also at the end
// of a record, where the general path would take it. In the second thread's text a record is
// followed by its line feed and at least this many more characters (the next records, or line
// feeds after the last), so they may look past the record's end: a sample's value ends at the
// line feed at the latest, which is a terminator like the record's end.
constexpr size_t kSampleReach = 16;

// The second thread's text and items, kept for the run: obtained from the system at each read,
// they would be mapped and unmapped again, and unmapping memory that two threads have used
// costs an interruption of the other processor.
unsigned char secondHalfText[2 * kSecondHalfBlockBytes + kSampleReach];
float secondHalfItems[kSecondHalfBlockBytes +
                      2];  // two blocks hold at most one item in two characters

struct HalvedReadSizes {
  int64_t smallestRest = kSmallestRest;
  size_t blockBytes = kSecondHalfBlockBytes;
  bool anyLoad = false;  // a second thread even where no processor is free
};
HalvedReadSizes sizes;
int64_t takenCount = 0;

// What the two threads share.
struct SecondHalf {
  // Set before the second thread starts.
  int fd = -1;
  int64_t begin = 0;  // where the second half's first record starts
  int64_t end = 0;    // the file's size
  float* items = nullptr;
  int64_t count = 0;
  bool avx2 = false;
  size_t blockBytes = 0;
  int64_t claimStep = 0;          // this thread's claims, in items
  unsigned char* text = nullptr;  // room for two blocks and kSampleReach characters
  float* taken = nullptr;         // room for the items of two blocks
  size_t takenRoom = 0;
  // The claims: the second thread may store items [floor, count), this thread [0, ceiling).
  std::atomic<int64_t> floor{0};
  std::atomic<int64_t> ceiling{0};
  std::atomic<bool> stop{false};
  // The second thread's results, read after the join.
  bool plain = false;           // every record of the second half was taken
  int64_t itemCount = 0;        // the items of the records taken
  int64_t storedFrom = 0;       // items [storedFrom, count) are stored
  int64_t heldBack = 0;         // the first block's items, still in `taken`
  int64_t lastItemRecord = -1;  // where the last record that holds an item starts
};

bool claimDownTo(SecondHalf& half, int64_t floor) {
  half.floor.store(floor, std::memory_order_seq_cst);
  return half.ceiling.load(std::memory_order_seq_cst) <= floor;
}

// A plain decimal that the plain paths leave because its digits are too many or its quotient
// lies halfway between two floats: digits, a point, digits, then white space or the record's
// end. Scanned by the general path's own mantissa scan and converted as it converts; false,
// touching nothing, for anything else.
bool readLongPlainDecimal(const unsigned char* record, size_t length, size_t& position,
                          float* destination) {
  DecimalText number;
  size_t end = scanMantissa(record, length, position, skipDigits(record, position, length), number);
  if (number.fractionDigits == nullptr) return false;  // no point
  if (end - position == 1) return false;               // a point alone
  if (end < length && !(kCharacterClasses[record[end]] & kWhiteSpace)) return false;
  *destination = decimalToFloat(number);
  position = end;
  return true;
}

// The items of one record, taken as the reader takes them while every item is plain: false when
// the record holds anything else.
bool takeRecordItems(bool avx2, const unsigned char* record, size_t length, float*& items,
                     float* end) {
  TextUnit view;  // the record, for the separator
  view.recordBytes = record;
  view.recordLength = length;
  TextUnit reach = view;  // the record and the characters after it, for a single sample
  reach.recordLength = length + kSampleReach;
  size_t position = 0;
  for (;;) {
    items = takePlainItems(avx2, record, length, position, items, end);
    view.position = position;
    position = skipPlainSeparator(view);
    if (position == length) return true;
    if (items == end) return false;
    if (readPlainDecimal(reach, position, items) || readPlainReal(reach, position, items)) {
      position = reach.position;
    } else if (!readLongPlainDecimal(record, length, position, items)) {
      return false;
    }
    ++items;
  }
}

// The records of `text`, which starts a record at file offset `offset` and ends with a line
// feed: their items into `taken`. False when any record holds anything else.
bool takeBlockRecords(SecondHalf& half, const unsigned char* text, size_t length, int64_t offset,
                      int64_t& itemCount, int64_t& lastItemRecord) {
  float* items = half.taken;
  float* const end = half.taken + half.takenRoom;
  size_t start = 0;
  while (start < length) {
    const auto* lineFeed =
        static_cast<const unsigned char*>(memchr(text + start, '\n', length - start));
    if (lineFeed == nullptr) return false;  // the file's last record has no line feed
    size_t recordEnd = static_cast<size_t>(lineFeed - text);
    size_t recordLength = recordEnd - start;
    if (recordLength > 0 && text[recordEnd - 1] == '\r') --recordLength;
    float* before = items;
    if (!takeRecordItems(half.avx2, text + start, recordLength, items, end)) return false;
    if (items != before) lastItemRecord = offset + static_cast<int64_t>(start);
    start = recordEnd + 1;
  }
  itemCount = items - half.taken;
  return true;
}

// The second thread: the blocks of the second half from the last to the first, each cut at the
// first record that starts in it, each block's items stored below the items already stored. The
// first block's items are held back, for this thread to store at the meeting: they lie right
// after this thread's own items, and this thread claims a little beyond the items it takes.
void takeSecondHalf(SecondHalf& half) {
  const auto block = static_cast<int64_t>(half.blockBytes);
  int64_t top = half.count;       // items [top, count) are stored
  int64_t recordsEnd = half.end;  // the records from here on are taken
  int64_t start = half.begin + (half.end - 1 - half.begin) / block * block;
  for (;; start -= block) {
    if (half.stop.load(std::memory_order_relaxed)) return;
    // From the byte before the block, which tells whether a record starts at the block's start.
    int64_t from = start > half.begin ? start - 1 : start;
    auto length = static_cast<size_t>(recordsEnd - from);
    if (length > 2 * half.blockBytes) return;  // a record longer than a block
    if (!readBytesAt(half.fd, half.text, length, from)) return;
    std::memset(half.text + length, '\n', kSampleReach);
    size_t first = 0;
    if (start > half.begin) {
      const void* lineFeed = memchr(half.text, '\n', length);
      if (lineFeed == nullptr) continue;  // no record starts in this block
      first = static_cast<size_t>(static_cast<const unsigned char*>(lineFeed) - half.text) + 1;
    }
    int64_t itemCount = 0;
    int64_t lastItemRecord = -1;
    if (!takeBlockRecords(half, half.text + first, length - first,
                          from + static_cast<int64_t>(first), itemCount, lastItemRecord)) {
      return;
    }
    if (half.lastItemRecord < 0) half.lastItemRecord = lastItemRecord;
    half.itemCount += itemCount;
    recordsEnd = from + static_cast<int64_t>(first);
    if (recordsEnd == half.begin) {
      half.heldBack = itemCount;
      half.plain = true;
      return;
    }
    if (itemCount > top || !claimDownTo(half, top - itemCount)) return;
    top -= itemCount;
    std::memcpy(half.items + top, half.taken, static_cast<size_t>(itemCount) * sizeof(float));
    half.storedFrom = top;
  }
}

void* runSecondHalf(void* half) {
  takeSecondHalf(*static_cast<SecondHalf*>(half));
  return nullptr;
}

// The first half's side of readRealItemsWatched.
struct FirstHalfWatch {
  SecondHalf& half;
  const TextUnit& unit;
  float* items;         // the list's first item
  int64_t claimed = 0;  // items [0, claimed) are this thread's
  bool met = false;     // stopped after the record just before the second half

  float* writableEnd(float* at, float* end) {
    int64_t reached = at - items;
    if (reached < claimed) return items + claimed;
    // Never beyond what the second thread leaves free now, nor more than the held-back block
    // can take when this thread meets the second half.
    int64_t claim = std::min({reached + half.claimStep, half.floor.load(std::memory_order_acquire),
                              static_cast<int64_t>(end - items)});
    if (claim <= reached) return at;
    half.ceiling.store(claim, std::memory_order_seq_cst);
    if (half.floor.load(std::memory_order_seq_cst) < claim) return at;
    claimed = claim;
    return items + claimed;
  }
  bool stopAtRecordEnd(const TextUnit& current) {
    met = current.filePosition == half.begin && skipPlainSeparator(current) == current.recordLength;
    return met;
  }
  // The general path may have gone on into the second half, or met a condition.
  bool stopAfterItem() { return statementHasOutcome() || unit.filePosition > half.begin; }
};

bool isSpace(unsigned char c) { return (kCharacterClasses[c] & kWhiteSpace) != 0; }

// Where the second half starts: the first record start after the middle of the rest of the file
// whose record before it ends in a value, so that this thread stops there after a plain item.
// -1 when there is none near the middle.
int64_t secondHalfStart(const TextUnit& unit, int64_t size, unsigned char* text, size_t room) {
  int64_t middle = unit.filePosition + (size - unit.filePosition) / 2;
  size_t length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), size - middle));
  if (middle - 1 <= unit.filePosition || length < 3) return -1;
  if (!readBytesAt(unit.fd, text, length, middle - 1)) return -1;
  for (size_t i = 2; i + 1 < length; ++i) {
    if (text[i] != '\n') continue;
    size_t last = text[i - 1] == '\r' ? i - 2 : i - 1;
    if (!isSpace(text[last])) return middle - 1 + static_cast<int64_t>(i) + 1;
  }
  return -1;
}

// The second half, with its buffers; false where the read stays in one thread.
bool planSecondHalf(const TextUnit& unit, float* items, int32_t count, SecondHalf& half) {
  if (statementHasOutcome() || unit.endState != EndState::NotAtEnd || unit.fileEnded ||
      unit.holdsOutput) {
    return false;
  }
  int64_t size = regularFileSize(unit);
  if (size < 0 || size - unit.filePosition < std::max<int64_t>(sizes.smallestRest, 4) ||
      !(sizes.anyLoad || anotherProcessorFree())) {
    return false;
  }
  half.fd = unit.fd;
  half.end = size;
  half.items = items;
  half.count = count;
  half.avx2 = avx2InUse();
  half.blockBytes = sizes.blockBytes;
  half.claimStep =
      std::max<int64_t>(1, static_cast<int64_t>(half.blockBytes / kCharactersPerClaimedItem));
  half.text = secondHalfText;
  half.taken = secondHalfItems;
  half.takenRoom = half.blockBytes + 2;
  half.begin = secondHalfStart(unit, size, half.text, 2 * half.blockBytes);
  half.floor.store(count);
  half.storedFrom = count;
  return half.begin > 0;
}

bool startSecondThread(pthread_t& thread, SecondHalf& half) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  (void)pthread_attr_setstacksize(&attributes, kSecondThreadStack);
  bool started = pthread_create(&thread, &attributes, runSecondHalf, &half) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// After the join: the second half's items complete the list, and the read stands in the record
// of the last item with nothing left in it, as the general path leaves it.
void completeFromSecondHalf(TextUnit& unit, SecondHalf& half, float* reached) {
  std::memcpy(reached, half.taken, static_cast<size_t>(half.heldBack) * sizeof(float));
  reader_detail::plainItems.itemNumber += static_cast<int32_t>(half.itemCount);
  if (loadRecordAt(unit, half.lastItemRecord)) unit.position = unit.recordLength;
}

}  // namespace

void setHalvedReadSizes(int64_t smallestRest, size_t blockBytes) {
  sizes.smallestRest = smallestRest;
  sizes.blockBytes = std::clamp<size_t>(blockBytes, 1, kSecondHalfBlockBytes);
  sizes.anyLoad = true;
}

void resetHalvedReadSizes() { sizes = HalvedReadSizes{}; }

int64_t secondHalvesTaken() { return takenCount; }

void readRealItemsInHalves(TextUnit* unit, float* items, int32_t count) {
  if (count <= 0) return;
  SecondHalf half;
  pthread_t second;
  if (unit == nullptr || !planSecondHalf(*unit, items, count, half) ||
      !startSecondThread(second, half)) {
    Unwatched unwatched;
    readRealItemsWatched(items, items + count, unwatched);
    return;
  }
  float* const end = items + count;
  FirstHalfWatch watch{half, *unit, items};
  float* reached = readRealItemsWatched(items, end, watch);
  if (!watch.met) half.stop.store(true, std::memory_order_relaxed);
  pthread_join(second, nullptr);
  if (watch.met && half.plain && (reached - items) + half.itemCount == count) {
    completeFromSecondHalf(*unit, half, reached);
    ++takenCount;
  } else {
    std::fill(items + half.storedFrom, end, 0.0f);
    Unwatched unwatched;
    readRealItemsWatched(reached, end, unwatched);
  }
}

}  // namespace textio
