// Key table and string searches.
#include "vellimar/screen/lookup.h"

#include "platform/image.h"

namespace screen {

// The menus' searches: they go when the program goes resident.
STARTUP_ONLY uint16_t find_key(uint16_t word, const uint16_t* list, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        if (list[i] == word) return uint16_t(i + 1);
    return 0;
}

STARTUP_ONLY uint16_t char_position(char character, const char* text) {
    for (uint16_t i = 0; text[i]; ++i)
        if (text[i] == character) return uint16_t(i + 1);
    return 0;
}

}  // namespace screen
