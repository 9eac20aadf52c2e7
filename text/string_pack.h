// Texts packed at compile time into one object, each kept once, with their
// offsets: a table of string literals is many objects, which cannot be
// placed together, while a pack can (the optional resident part keeps its
// texts so).
#pragma once

#include <stdint.h>

namespace text {

template <uint16_t Count, uint16_t Bytes>
struct string_pack {
    char text[Bytes];
    uint16_t offsets[Count];

    constexpr const char* operator[](uint16_t index) const { return text + offsets[index]; }
};

namespace pack_detail {

constexpr uint16_t length_of(const char* text) {
    uint16_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

constexpr bool same_text(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

// The index of the first text equal to texts[index].
constexpr uint16_t first_copy(const char* const* texts, uint16_t index) {
    for (uint16_t earlier = 0; earlier < index; ++earlier)
        if (same_text(texts[earlier], texts[index])) return earlier;
    return index;
}

}  // namespace pack_detail

template <uint16_t Count>
constexpr uint16_t packed_bytes(const char* const (&texts)[Count]) {
    uint16_t bytes = 0;
    for (uint16_t i = 0; i < Count; ++i)
        if (pack_detail::first_copy(texts, i) == i) bytes = uint16_t(bytes + pack_detail::length_of(texts[i]) + 1);
    return bytes;
}

template <uint16_t Bytes, uint16_t Count>
constexpr string_pack<Count, Bytes> pack_strings(const char* const (&texts)[Count]) {
    string_pack<Count, Bytes> pack{};
    uint16_t used = 0;
    for (uint16_t i = 0; i < Count; ++i) {
        const uint16_t first = pack_detail::first_copy(texts, i);
        if (first != i) {
            pack.offsets[i] = pack.offsets[first];
            continue;
        }
        pack.offsets[i] = used;
        for (const char* c = texts[i];; ++c) {
            pack.text[used++] = *c;
            if (*c == 0) break;
        }
    }
    return pack;
}

}  // namespace text
