// A buffer cell: sixteen bytes that hold a null, a number, a date or a text of up to 15 bytes in
// place; a longer text (or a date-time) lives on the heap. A cell gives back exactly the value
// it was given.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/value.h"

namespace rt::dw {

class Cell {
public:
    Cell() noexcept { setNullBytes(Type::String); }
    explicit Cell(const Value& v) { assignNew(v); }
    Cell(const Cell& o) { copyFrom(o); }
    Cell(Cell&& o) noexcept {
        std::memcpy(b_, o.b_, sizeof b_);
        o.setNullBytes(Type::String);
    }
    Cell& operator=(const Cell& o) {
        if (this != &o) {
            release();
            copyFrom(o);
        }
        return *this;
    }
    Cell& operator=(Cell&& o) noexcept {
        if (this != &o) {
            release();
            std::memcpy(b_, o.b_, sizeof b_);
            o.setNullBytes(Type::String);
        }
        return *this;
    }
    Cell& operator=(const Value& v) {
        release();
        assignNew(v);
        return *this;
    }
    ~Cell() { release(); }

    Value value() const;
    // Code that reads a buffer row's values as values keeps working.
    operator Value() const { return value(); }  // NOLINT(google-explicit-constructor)
    bool isNull() const { return tag() == kNull; }
    Type type() const;
    // The text of a string cell (empty for a null or another type).
    std::string_view text() const;
    // Same nullness and content, as Value::same.
    bool same(const Cell& o) const;

    // Filling from a statement without an intermediate value.
    void setNull(Type t) {
        release();
        setNullBytes(t);
    }
    void setInteger(std::int64_t i) {
        release();
        put(i);
        setTag(kInteger);
    }
    void setNumber(double d) {
        release();
        put(d);
        setTag(kNumber);
    }
    void setText(std::string_view s);

private:
    enum : std::uint8_t {
        kNull = 1,  // the type in byte 0
        kInteger,
        kNumber,
        kDecimal,  // mantissa, scale in byte 8
        kDate,     // year, month, day as three 32-bit numbers
        kBoolean,
        kLongText,          // pointer, 32-bit length in bytes 8..11
        kBoxed,             // pointer to a Value (date-times)
        kShortText = 0x80,  // | length, the bytes in place
    };
    static constexpr size_t kInline = 15;

    std::uint8_t tag() const { return b_[15]; }
    void setTag(std::uint8_t t) { b_[15] = t; }
    void setNullBytes(Type t) {
        b_[0] = static_cast<unsigned char>(t);
        setTag(kNull);
    }
    template <class T>
    void put(const T& v, size_t at = 0) {
        std::memcpy(b_ + at, &v, sizeof v);
    }
    template <class T>
    T get(size_t at = 0) const {
        T v;
        std::memcpy(&v, b_ + at, sizeof v);
        return v;
    }
    void assignNew(const Value& v);
    void copyFrom(const Cell& o);
    void release() {
        if (tag() == kLongText || tag() == kBoxed) releaseHeap();
    }
    void releaseHeap();

    alignas(8) unsigned char b_[16];
};

static_assert(sizeof(Cell) == 16);

}  // namespace rt::dw
