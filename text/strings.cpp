// String and byte routines.
#include "text/strings.h"

#include "platform/image.h"

namespace text {

// The resident program uses those marked STARTUP_ONLY only in its start-up
// and menus, so they go when it goes resident.

uint16_t string_length(const char* text) {
    // The count has 16 bits, so the text must be shorter than 65536 characters.
    uint16_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

char* copy_string(char* destination, const char* source) {
    char* d = destination;
    while ((*d++ = *source++) != 0) {}
    return destination;
}

STARTUP_ONLY char* copy_string_padded(char* destination, const char* source, int16_t n) {
    int16_t i = 0;
    // The limit is tested before the source is read, so no more than n characters of it are looked
    // at.
    for (; i < n && source[i] != 0; ++i) destination[i] = source[i];
    for (; i < n; ++i) destination[i] = 0;
    return destination;
}

STARTUP_ONLY char* append_string(char* destination, const char* source) {
    // The destination must already be terminated and have room for both texts and one NUL.
    copy_string(destination + string_length(destination), source);
    return destination;
}

char* append_string_limited(char* destination, const char* source, int16_t n) {
    // Returns before the terminator is written, so the destination is left exactly as it was.
    if (n <= 0) return destination;
    char* end = destination + string_length(destination);
    int16_t i = 0;
    for (; i < n && source[i] != 0; ++i) end[i] = source[i];
    // The NUL comes on top of the n characters, so up to n + 1 bytes are written from the old end.
    end[i] = 0;
    return destination;
}

char* write_decimal(int16_t value, char* destination) {
    char* d = destination;
    // Negated in 32 bits, since -32768 has no positive 16-bit twin.
    int32_t magnitude = value;
    if (magnitude < 0) {
        *d++ = '-';
        magnitude = -magnitude;
    }
    // Enough for the largest magnitude, 32768.
    char digits[5];
    uint8_t count = 0;
    // Runs at least once, so 0 gives one digit. The digits come out lowest first, "2" then "1" for
    // 12, and are written back in reverse.
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count != 0) *d++ = digits[--count];
    *d = 0;
    return destination;
}

uint16_t copy_string_measured(const char* source, char* destination) {
    uint16_t length = 0;
    while ((destination[length] = source[length]) != 0) ++length;
    return length;
}

void copy_bytes(const void* source, void* destination, uint16_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    // move_bytes relies on this ascending order when the destination lies below the source, so it
    // must not be reversed.
    for (uint16_t i = 0; i < count; ++i) d[i] = s[i];
}

void move_bytes(const void* source, void* destination, uint16_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    if (d == s) return;
    // Going up is correct here even with overlap, because each byte is read before the write
    // position reaches it.
    if (d < s) {
        copy_bytes(s, d, count);
        return;
    }
    // The destination lies above the source: copy from the top down so no
    // byte is overwritten before it is read.
    for (uint16_t i = count; i > 0; --i) d[i - 1] = s[i - 1];
}

STARTUP_ONLY char* upper_case(char* text) {
    // The range test is plain ASCII, so code page letters above 127 are not converted.
    for (char* p = text; *p != 0; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    return text;
}

STARTUP_ONLY const char* find_text(uint16_t needle_length, const char* needle, uint16_t haystack_length,
                                   const char* haystack) {
    // The first character is still compared, so even an empty needle must point at a readable
    // byte.
    if (needle_length == 0) needle_length = 1;
    // Also covers an empty haystack, as the needle length is at least 1 by now.
    if (needle_length > haystack_length) return nullptr;
    // The last start tried is the haystack length minus the needle length: 13 for a needle of 4 in
    // a text of 17.
    for (uint16_t start = 0; start + needle_length <= haystack_length; ++start) {
        uint16_t i = 0;
        while (i < needle_length && haystack[start + i] == needle[i]) ++i;
        if (i == needle_length) return haystack + start;
    }
    return nullptr;
}

}  // namespace text
