// The write statement: its state (mode, first item, previous item kind, descriptor cursor), the
// separators of free format, and each item placed in its field or after its separator.
#include "textio/writing/record_writer.h"

#include <cstdint>
#include <cstring>

#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"
#include "textio/writing/edit_format.h"
#include "textio/writing/fixed_field.h"
#include "textio/writing/integer_text.h"
#include "textio/writing/shortest_digits.h"

namespace textio {
namespace {

constexpr const char* kBadEditFormat = "Malformed or unsupported edit format";
constexpr const char* kNoDescriptorLeft = "More items than data descriptors in the edit format";
constexpr const char* kWrongDescriptor = "Item does not match its edit descriptor";

enum class ItemKind { Character, Integer, Real };

constexpr size_t kNoCharacterEnd = SIZE_MAX;

// Lives for one statement; beginWrite sets every field afresh. Its free-format record,
// writer_detail::freeItems, is shared with the inline integer item.
struct WriteStatement {
  TextUnit* unit = nullptr;  // nullptr: no record in progress, or the statement has an outcome
  bool freeFormat = true;
  // Where the last CHARACTER item of a free-format statement ended. Every other item moves the
  // position past it (it writes a separator and at least one character), so a CHARACTER item
  // that starts there follows a CHARACTER item directly, and the integer item that the row
  // writer inlines needs to record nothing.
  size_t characterEnd = kNoCharacterEnd;
  EditFormat format;
  int cursor = 0;  // next descriptor of `format`
};

WriteStatement statement;
using writer_detail::freeItems;

// A condition came back to the statement: it writes nothing more, not even its record.
void abandonStatement() {
  statement.unit = nullptr;
  freeItems.unit = nullptr;
}

// X moves the position, never past the record length limit; the furthest position written stays,
// so skipped columns become blanks only when a later field follows.
void applyControlDescriptors() {
  while (statement.cursor < statement.format.count) {
    const FieldDescriptor& descriptor = statement.format.descriptor[statement.cursor];
    if (isDataDescriptor(descriptor)) return;
    size_t moved = statement.unit->position + static_cast<size_t>(descriptor.n);
    statement.unit->position = moved < kRecordLengthLimit ? moved : kRecordLengthLimit;
    ++statement.cursor;
  }
}

// The data descriptor for the next item, or nullptr when the statement had to stop.
const FieldDescriptor* nextDataDescriptor(ItemKind kind) {
  if (statement.cursor >= statement.format.count) {
    raiseCondition(ConditionKind::ItemConversion, kNoDescriptorLeft);
    abandonStatement();
    return nullptr;
  }
  const FieldDescriptor& descriptor = statement.format.descriptor[statement.cursor++];
  DescriptorKind wanted = kind == ItemKind::Character ? DescriptorKind::A
                          : kind == ItemKind::Integer ? DescriptorKind::I
                                                      : DescriptorKind::F;
  if (descriptor.kind != wanted) {
    raiseCondition(ConditionKind::ItemConversion, kWrongDescriptor);
    abandonStatement();
    return nullptr;
  }
  return &descriptor;
}

// Room for a free-format item of `length` characters after its separator, which is written here.
char* reserveFreeItem(ItemKind kind, size_t length) {
  // A CHARACTER item right after a CHARACTER item joins it; every other item, the first
  // included, stands after one blank.
  bool separator =
      !(kind == ItemKind::Character && statement.characterEnd == statement.unit->position);
  char* room = reserveInRecord(*statement.unit, length + (separator ? 1 : 0));
  if (room == nullptr) {
    abandonStatement();
    return nullptr;
  }
  if (kind == ItemKind::Character) statement.characterEnd = statement.unit->position;
  if (separator) *room++ = ' ';
  return room;
}

char* reserveField(size_t width) {
  char* room = reserveInRecord(*statement.unit, width);
  if (room == nullptr) abandonStatement();
  return room;
}

// Iw: the text right-justified, or w asterisks when it is longer.
void renderIntegerField(char* field, size_t width, int32_t value) {
  size_t length = integerTextLength(value);
  if (length > width) {
    std::memset(field, '*', width);
    return;
  }
  std::memset(field, ' ', width - length);
  renderIntegerText(field + (width - length), length, value);
}

// Iw; out of line, so that the free-format path that writes the rows stays small.
[[gnu::noinline]] void writeIntegerField(int32_t value) {
  const FieldDescriptor* descriptor = nextDataDescriptor(ItemKind::Integer);
  if (descriptor == nullptr) return;
  size_t width = static_cast<size_t>(descriptor->w);
  char* field = reserveField(width);
  if (field == nullptr) return;
  renderIntegerField(field, width, value);
  applyControlDescriptors();
}

}  // namespace

namespace writer_detail {

FreeItems freeItems;

void writeIntegerInGeneral(int32_t value) {
  if (statement.unit == nullptr) return;
  if (!statement.freeFormat) return writeIntegerField(value);
  size_t length = integerTextLength(value);
  char* room = reserveFreeItem(ItemKind::Integer, length);
  if (room != nullptr) renderIntegerText(room, length, value);
}

}  // namespace writer_detail

void beginWrite(int32_t connection, const char* editFormat) {
  statement.unit = startWrite(connection);
  statement.freeFormat = editFormat == nullptr;
  statement.cursor = 0;
  statement.format.count = 0;
  freeItems.unit = statement.freeFormat ? statement.unit : nullptr;
  statement.characterEnd = kNoCharacterEnd;
  if (statement.unit == nullptr || statement.freeFormat) return;
  if (!parseEditFormat(editFormat, statement.format)) {
    raiseCondition(ConditionKind::ItemConversion, kBadEditFormat);
    abandonStatement();
    return;
  }
  applyControlDescriptors();
}

void writeCharacter(const char* text, size_t length) {
  if (statement.unit == nullptr) return;
  char* room = nullptr;
  if (statement.freeFormat) {
    room = reserveFreeItem(ItemKind::Character, length);
  } else if (nextDataDescriptor(ItemKind::Character) != nullptr) {
    room = reserveField(length);
  }
  if (room == nullptr) return;
  std::memcpy(room, text, length);
  if (!statement.freeFormat) applyControlDescriptors();
}

void writeReal(float value) {
  if (statement.unit == nullptr) return;
  if (statement.freeFormat) {
    char text[kFreeRealTextCapacity];
    size_t length = renderFreeReal(value, text);
    char* room = reserveFreeItem(ItemKind::Real, length);
    if (room != nullptr) std::memcpy(room, text, length);
    return;
  }
  const FieldDescriptor* descriptor = nextDataDescriptor(ItemKind::Real);
  if (descriptor == nullptr) return;
  char* field = reserveField(static_cast<size_t>(descriptor->w));
  if (field == nullptr) return;
  renderFixedField(value, descriptor->w, descriptor->d, field);
  applyControlDescriptors();
}

void endWrite() {
  if (statement.unit == nullptr) return;
  TextUnit& unit = *statement.unit;
  statement.unit = nullptr;
  freeItems.unit = nullptr;
  finishWrite(unit);
}

}  // namespace textio
