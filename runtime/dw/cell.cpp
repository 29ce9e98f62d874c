/*
 * Packs values into a sixteen-byte buffer and unpacks them again, using the last byte as a tag
 * that says how the other fifteen are read. Long text and boxed values own a heap block; copyFrom
 * duplicates it and releaseHeap frees it, while the remaining forms copy as plain bytes. assignNew
 * and copyFrom overwrite the buffer without freeing what it held, so a caller releases first or
 * starts from a new cell.
 */
#include "runtime/dw/cell.h"

#include <cstdlib>
#include <new>

namespace rt::dw {

// The old content is released before s is read, so s must not be a view of this cell's own heap
// text.
void Cell::setText(std::string_view s) {
    release();
    if (s.size() <= kInline) {
        if (!s.empty()) std::memcpy(b_, s.data(), s.size());
        // The length sits in the tag: "hello" gives 0x80 | 5 = 0x85. Fifteen bytes fill b_[0] to
        // b_[14] and leave byte 15 to the tag; an empty text is 0x80, distinct from a null.
        setTag(static_cast<std::uint8_t>(kShortText | s.size()));
        return;
    }
    char* p = static_cast<char*>(std::malloc(s.size()));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, s.data(), s.size());
    put(p);
    put(static_cast<std::uint32_t>(s.size()), 8);
    setTag(kLongText);
}

void Cell::assignNew(const Value& v) {
    if (v.isNull()) {
        setNullBytes(v.type());
        return;
    }
    switch (v.type()) {
        case Type::String: {
            // In a new cell the tag byte is uninitialised, and setText() begins with release(),
            // which could take garbage for a heap pointer.
            setTag(kNull);  // nothing held yet
            setText(v.textRef());
            return;
        }
        case Type::Integer:
            put(static_cast<std::int64_t>(v.toInteger()));
            setTag(kInteger);
            return;
        case Type::Number:
            put(v.toNumber());
            setTag(kNumber);
            return;
        case Type::Decimal: {
            const Decimal d = v.toDecimal();
            put(static_cast<std::int64_t>(d.mantissa()));
            b_[8] = static_cast<unsigned char>(d.scale());
            setTag(kDecimal);
            return;
        }
        case Type::Date: {
            const Date d = *v.toDate();
            put(static_cast<std::int32_t>(d.year));
            put(static_cast<std::int32_t>(d.month), 4);
            put(static_cast<std::int32_t>(d.day), 8);
            setTag(kDate);
            return;
        }
        case Type::Boolean:
            b_[0] = v.toBool() ? 1 : 0;
            setTag(kBoolean);
            return;
        case Type::DateTime:
            put(new Value(v));
            setTag(kBoxed);
            return;
    }
    setNullBytes(Type::String);
}

void Cell::copyFrom(const Cell& o) {
    switch (o.tag()) {
        case kLongText: {
            std::memcpy(b_, o.b_, sizeof b_);
            // The copied bytes hold o's pointer. Without this reset, the release() in setText()
            // would free the block that o still owns.
            setTag(kNull);
            setText(o.text());
            return;
        }
        case kBoxed:
            put(new Value(*o.get<const Value*>()));
            setTag(kBoxed);
            return;
        default:
            std::memcpy(b_, o.b_, sizeof b_);
    }
}

// The tag must be kLongText or kBoxed, since anything else would be deleted as a Value. Text pairs
// malloc with free and boxes pair new with delete; ending as a null makes a second release() do
// nothing.
void Cell::releaseHeap() {
    if (tag() == kLongText)
        std::free(get<char*>());
    else
        delete get<Value*>();
    setNullBytes(Type::String);
}

std::string_view Cell::text() const {
    const std::uint8_t t = tag();
    if (t & kShortText) return {reinterpret_cast<const char*>(b_), static_cast<size_t>(t & 0x7f)};
    if (t == kLongText) return {get<const char*>(), get<std::uint32_t>(8)};
    return {};
}

Type Cell::type() const {
    const std::uint8_t t = tag();
    if (t & kShortText) return Type::String;
    switch (t) {
        case kNull:
            return static_cast<Type>(b_[0]);
        case kInteger:
            return Type::Integer;
        case kNumber:
            return Type::Number;
        case kDecimal:
            return Type::Decimal;
        case kDate:
            return Type::Date;
        case kBoolean:
            return Type::Boolean;
        case kBoxed:
            return get<const Value*>()->type();
        // kLongText arrives here.
        default:
            return Type::String;
    }
}

Value Cell::value() const {
    const std::uint8_t t = tag();
    if (t & kShortText || t == kLongText) return Value(std::string(text()));
    switch (t) {
        case kNull:
            return Value::null(static_cast<Type>(b_[0]));
        case kInteger:
            return Value(static_cast<long long>(get<std::int64_t>()));
        case kNumber:
            return Value(get<double>());
        case kDecimal:
            return Value(Decimal(get<std::int64_t>(), b_[8]));
        case kDate:
            return Value(Date{get<std::int32_t>(), get<std::int32_t>(4), get<std::int32_t>(8)});
        case kBoolean:
            return Value(b_[0] != 0);
        case kBoxed:
            return *get<const Value*>();
        default:
            return Value();
    }
}

bool Cell::same(const Cell& o) const {
    const std::uint8_t a = tag(), b = o.tag();
    const bool textA = a & kShortText || a == kLongText, textB = b & kShortText || b == kLongText;
    if (textA && textB) return text() == o.text();
    // Boxes hold pointers, and equal decimals can differ in bytes (1.5 as 15 with scale 1, 1.50 as
    // 150 with scale 2), so both are compared as values below.
    if (a == b && a != kBoxed && a != kDecimal) {
        switch (a) {
            case kNull:
                // Two nulls are the same whatever type byte 0 records.
                return true;
            case kInteger:
                return get<std::int64_t>() == o.get<std::int64_t>();
            case kNumber:
                return get<double>() == o.get<double>();
            case kDate:
                return std::memcmp(b_, o.b_, 12) == 0;
            case kBoolean:
                return b_[0] == o.b_[0];
            default:
                break;
        }
    }
    return value().same(o.value());
}

}  // namespace rt::dw
