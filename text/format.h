// Formatted output of a C-style conversion subset into small sinks, and decimal parsing.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace text {

// One argument of a format. The formatter sees numbers as the 16-bit words
// they are in the DOS programs: without "l" only the low 16 bits count.
struct format_arg {
    enum class kind : uint8_t { number, text, counter };
    kind type;
    union {
        uint32_t number;
        const char* text;
        int16_t* counter;
    };

    constexpr format_arg(char v) : type(kind::number), number(uint8_t(v)) {}
    constexpr format_arg(signed char v) : type(kind::number), number(uint32_t(int32_t(v))) {}
    constexpr format_arg(unsigned char v) : type(kind::number), number(v) {}
    constexpr format_arg(short v) : type(kind::number), number(uint32_t(int32_t(v))) {}
    constexpr format_arg(unsigned short v) : type(kind::number), number(v) {}
    constexpr format_arg(int v) : type(kind::number), number(uint32_t(v)) {}
    constexpr format_arg(unsigned v) : type(kind::number), number(v) {}
    constexpr format_arg(long v) : type(kind::number), number(uint32_t(v)) {}
    constexpr format_arg(unsigned long v) : type(kind::number), number(uint32_t(v)) {}
    constexpr format_arg(const char* v) : type(kind::text), text(v) {}
    constexpr format_arg(int16_t* v) : type(kind::counter), counter(v) {}
};

// Where formatted characters go: a buffer, the screen, the log.
struct char_sink {
    void* context;
    void (*put)(void* context, char c);
};

constexpr int format_failed = -1;  // unknown conversion, or arguments missing or of the wrong kind

// The core: writes to `sink`, returns the number of characters produced or
// format_failed (the characters before the fault have been produced).
int format_to(const char_sink& sink, const char* format, const format_arg* args, uint16_t arg_count);

// Formats into `out`, which holds `capacity` bytes. The text is always
// NUL-terminated, cut short if it does not fit; the result is the length of
// the whole text (as with snprintf, so a result >= capacity means cut short)
// or format_failed.
int format_text_args(char* out, uint16_t capacity, const char* format, const format_arg* args, uint16_t arg_count);

template <typename... Args>
int format_text(char* out, uint16_t capacity, const char* format, const Args&... args) {
    const format_arg list[sizeof...(Args) + 1] = {args..., format_arg(0)};
    return format_text_args(out, capacity, format, list, uint16_t(sizeof...(Args)));
}

// Reads decimal digits from `text`; `end` is set to the first character
// that is not a digit. False, with `value` 0, when the number exceeds 65535
// (`end` then points at the digit that overflowed).
bool parse_unsigned(const char* text, uint16_t& value, const char*& end);

// An optional "+" or "-", then decimal digits. Returns the position after
// the number and stores the value, or returns nullptr and leaves `value`
// unchanged when it does not fit a signed 16-bit integer. A sign alone, or
// no digits at all, reads as 0.
const char* parse_signed(const char* text, int16_t& value);

}  // namespace text
