// Companion names: base directory, the path without its extension letters, then the new extension.
#include "script/companion_names.h"

namespace script {

namespace {

uint16_t length_of(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// A drive prefix such as "A:" makes a path absolute to DOS as much as a
// backslash does; prefixing the noted directory would name a file that
// cannot exist ("C:\SCRIPTS\A:DEMO.scn").
bool names_own_location(const char* path) {
    for (const char* p = path; *p != 0; ++p)
        if (*p == '\\' || *p == ':') return true;
    return false;
}

struct name_builder {
    char* out;
    uint16_t capacity;
    uint16_t length;
    bool fits;

    void append(const char* text, uint16_t count) {
        for (uint16_t i = 0; i < count && fits; ++i) {
            if (length + 1 >= capacity) {
                fits = false;
                return;
            }
            out[length++] = text[i];
        }
    }
};

}  // namespace

bool make_companion_name(char* out, uint16_t capacity, const char* path, const char* noted_directory,
                         const char* extension) {
    if (capacity == 0) return false;
    out[0] = 0;
    uint16_t path_length = length_of(path);
    if (path_length < 3) return false;
    name_builder b{out, capacity, 0, true};
    if (!names_own_location(path)) {
        uint16_t noted_length = length_of(noted_directory);
        b.append(noted_directory, noted_length);
        if (noted_length > 3) b.append("\\", 1);
    }
    b.append(path, uint16_t(path_length - 3));
    b.append(extension, length_of(extension));
    if (!b.fits) {
        out[0] = 0;
        return false;
    }
    out[b.length] = 0;
    return true;
}

}  // namespace script
