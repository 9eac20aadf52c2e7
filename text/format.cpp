// The formatting core and decimal parsing; bounded, no floating point, no 64-bit arithmetic.
#include "text/format.h"

#include "platform/image.h"

namespace text {

// Only start-up and menu code formats text or parses numbers in the resident
// program, so all of it goes when the program goes resident.

namespace {

// Far beyond any real line, and small enough that counts cannot overflow.
constexpr int max_field = 30000;

// Filled by write_conversion from left to right and then only read by the writers. A precision of
// -1 is not the same as 0: the value 0 prints as "0" with "%d" but as nothing with "%.0d".
struct conversion_spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero_pad = false;
    bool is_long = false;
    int width = 0;
    int precision = -1;  // none given
};

// Counts every character handed to the sink, whether or not the sink keeps it. This is how a text
// that was cut short still reports its full length.
struct output {
    // Only a reference, so the sink must outlive this object.
    const char_sink& sink;
    int count;

    STARTUP_ONLY void put(char c) {
        sink.put(sink.context, c);
        ++count;
    }
    // A count of zero or less writes nothing.
    STARTUP_ONLY void repeat(char c, int n) {
        for (; n > 0; --n) put(c);
    }
};

struct arg_list {
    const format_arg* args;
    uint16_t count;
    uint16_t next;

    // Moves on only when the next argument exists and has the wanted kind. Otherwise the position
    // stays and the caller turns the nullptr into a fault.
    STARTUP_ONLY const format_arg* take(format_arg::kind kind) {
        if (next >= count || args[next].type != kind) return nullptr;
        return &args[next++];
    }
};

// The terminating NUL is not a digit, so loops over digits also stop at the end of the text.
STARTUP_ONLY bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Leaves `p` on the first character that is not a digit. Without digits the result is 0, so "%.d"
// means precision 0.
STARTUP_ONLY int read_field(const char*& p) {
    int value = 0;
    for (; is_digit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Clamped after each digit, so the value cannot grow with the number of digits, while the
        // loop still skips all of them.
        if (value > max_field) value = max_field;
    }
    return value;
}

// The 16-bit word an argument stands for, sign-extended, as "*" reads it.
STARTUP_ONLY bool take_star(arg_list& args, int& value) {
    const format_arg* a = args.take(format_arg::kind::number);
    if (a == nullptr) return false;
    // The word 0xFFFC, for example, gives -4.
    value = int16_t(uint16_t(a->number));
    return true;
}

// The order is spaces, sign, prefix, zeros, digits, then spaces when left-justified. The whole
// width is worked out before the first character goes out, because a sink cannot take anything
// back.
STARTUP_ONLY void write_integer(output& out, const conversion_spec& s, uint32_t magnitude, char sign, unsigned base,
                                bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[11];  // 32 bits in octal
    int length = 0;
    // Collects the digits from the lowest up, to be written in reverse. A magnitude of 0 leaves
    // the buffer empty, and the next lines decide whether a zero is shown.
    for (uint32_t v = magnitude; v != 0; v /= base) buffer[length++] = digits[v % base];
    int zeros = s.precision > length ? s.precision - length : 0;
    if (s.precision < 0 && length == 0) zeros = 1;
    // The alternate form of octal guarantees a leading zero digit.
    if (base == 8 && s.alternate && zeros == 0 && (length == 0 || buffer[length - 1] != '0')) zeros = 1;
    const char* prefix = "";
    // Zero gets no prefix, as in C: "%#x" of 0 is "0".
    if (base == 16 && s.alternate && magnitude != 0) prefix = upper ? "0X" : "0x";
    int prefix_length = prefix[0] == 0 ? 0 : 2;
    int body = (sign != 0 ? 1 : 0) + prefix_length + zeros + length;
    int pad = s.width > body ? s.width - body : 0;
    // Left-justifying or giving a precision cancels the zero flag, as in C: "%08.3d" of 5 is five
    // spaces and "005".
    bool pad_with_zeros = s.zero_pad && !s.left && s.precision < 0;
    if (!s.left && !pad_with_zeros) out.repeat(' ', pad);
    if (sign != 0) out.put(sign);
    for (int i = 0; i < prefix_length; ++i) out.put(prefix[i]);
    // Zeros used as padding go after the sign and prefix: "%#08x" of 255 has a body of 4 and a pad
    // of 4, giving "0x0000ff".
    if (pad_with_zeros) out.repeat('0', pad);
    out.repeat('0', zeros);
    while (length > 0) out.put(buffer[--length]);
    if (s.left) out.repeat(' ', pad);
}

// Pads with spaces only, so the zero flag has no effect on characters and strings.
STARTUP_ONLY void write_padded_text(output& out, const conversion_spec& s, const char* text, int length) {
    int pad = s.width > length ? s.width - length : 0;
    if (!s.left) out.repeat(' ', pad);
    for (int i = 0; i < length; ++i) out.put(text[i]);
    if (s.left) out.repeat(' ', pad);
}

// Formats one conversion starting after its "%"; false on a fault.
STARTUP_ONLY bool write_conversion(output& out, const char*& p, arg_list& args) {
    conversion_spec s;
    for (;; ++p) {
        if (*p == '-')
            s.left = true;
        else if (*p == '+')
            s.plus = true;
        else if (*p == ' ')
            s.space = true;
        else if (*p == '#')
            s.alternate = true;
        else if (*p == '0')
            s.zero_pad = true;
        else
            break;
    }
    if (*p == '*') {
        ++p;
        if (!take_star(args, s.width)) return false;
        // A negative width from an argument means left-justify, as in C.
        if (s.width < 0) {
            s.left = true;
            s.width = -s.width;
        }
    } else {
        s.width = read_field(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            if (!take_star(args, s.precision)) return false;
            if (s.precision < 0) s.precision = -1;
        } else {
            s.precision = read_field(p);
        }
    }
    for (; *p == 'h' || *p == 'l'; ++p)
        if (*p == 'l') s.is_long = true;
    char conversion = *p;
    if (conversion == 0) return false;
    ++p;
    switch (conversion) {
    case '%': out.put('%'); return true;
    case 'd':
    case 'i': {
        const format_arg* a = args.take(format_arg::kind::number);
        if (a == nullptr) return false;
        int32_t v = s.is_long ? int32_t(a->number) : int32_t(int16_t(uint16_t(a->number)));
        char sign = v < 0 ? '-' : s.plus ? '+' : s.space ? ' ' : 0;
        uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
        write_integer(out, s, magnitude, sign, 10, false);
        return true;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
        const format_arg* a = args.take(format_arg::kind::number);
        if (a == nullptr) return false;
        uint32_t v = s.is_long ? a->number : uint16_t(a->number);
        unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
        write_integer(out, s, v, 0, base, conversion == 'X');
        return true;
    }
    case 'c': {
        const format_arg* a = args.take(format_arg::kind::number);
        if (a == nullptr) return false;
        char c = char(a->number);
        write_padded_text(out, s, &c, 1);
        return true;
    }
    case 's': {
        const format_arg* a = args.take(format_arg::kind::text);
        if (a == nullptr) return false;
        const char* text = a->text != nullptr ? a->text : "(null)";
        int length = 0;
        while (text[length] != 0 && (s.precision < 0 || length < s.precision)) ++length;
        write_padded_text(out, s, text, length);
        return true;
    }
    case 'n': {
        const format_arg* a = args.take(format_arg::kind::counter);
        if (a == nullptr || a->counter == nullptr) return false;
        *a->counter = int16_t(out.count);
        return true;
    }
    default: return false;
    }
}

// `length` counts the stored characters without the NUL, and with a capacity above 0 it stays
// below that capacity.
struct buffer_sink {
    char* out;
    uint16_t capacity;
    uint16_t length;
};

STARTUP_ONLY void put_into_buffer(void* context, char c) {
    buffer_sink& b = *static_cast<buffer_sink*>(context);
    // Keeps one byte back for the terminator. With capacity 0 or 1 no character is stored; the
    // rest are dropped silently.
    if (b.length + 1 < b.capacity) b.out[b.length++] = c;
}

}  // namespace

STARTUP_ONLY int format_to(const char_sink& sink, const char* format, const format_arg* args, uint16_t arg_count) {
    output out{sink, 0};
    arg_list list{args, arg_count, 0};
    // Ordinary characters go straight out. write_conversion moves `p` past each conversion, and
    // arguments left over at the end are ignored.
    for (const char* p = format; *p != 0;) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        if (!write_conversion(out, p, list)) return format_failed;
    }
    return out.count;
}

STARTUP_ONLY int format_text_args(char* out, uint16_t capacity, const char* format, const format_arg* args,
                                  uint16_t arg_count) {
    buffer_sink buffer{out, capacity, 0};
    int result = format_to(char_sink{&buffer, put_into_buffer}, format, args, arg_count);
    // Terminated even after a fault, so that a caller that ignores the
    // result never runs off the end of the text.
    if (capacity > 0) out[buffer.length] = 0;
    return result;
}

STARTUP_ONLY bool parse_unsigned(const char* text, uint16_t& value, const char*& end) {
    uint16_t v = 0;
    const char* p = text;
    for (; is_digit(*p); ++p) {
        uint16_t digit = uint16_t(*p - '0');
        // Checked before multiplying, since the 16-bit result would wrap: 6553 * 10 + 5 is exactly
        // 65535, so after 6553 only the digits 0 to 5 fit.
        if (v > 6553 || (v == 6553 && digit > 5)) {
            value = 0;
            end = p;
            return false;
        }
        v = uint16_t(v * 10 + digit);
    }
    value = v;
    end = p;
    return true;
}

STARTUP_ONLY const char* parse_signed(const char* text, int16_t& value) {
    const char* p = text;
    bool negative = *p == '-';
    // At most one sign is skipped; a second one ends the number before it has any digits.
    if (*p == '-' || *p == '+') ++p;
    uint16_t magnitude;
    const char* end;
    // Parsed into a local first, so `value` is untouched on both failure paths.
    if (!parse_unsigned(p, magnitude, end)) return nullptr;
    // Wrapping into the 16-bit range would turn 40000 into a negative number.
    if (magnitude > (negative ? 32768u : 32767u)) return nullptr;
    // Negated in 32 bits, so that a magnitude of 32768 becomes -32768.
    value = negative ? int16_t(-int32_t(magnitude)) : int16_t(magnitude);
    return end;
}

}  // namespace text
