// Companion names: base directory, the path without its extension letters, then the new extension; names that cannot be
// played.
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

// DOS's character devices: a name of one opens the device whatever its
// extension and directory.
constexpr const char* device_name_table[] = {"NUL",  "CON",  "AUX",  "PRN",  "CLOCK$", "COM1",
                                             "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }

// The base name of the last component (before its dot) is `device`.
bool base_is(const char* base, uint16_t base_length, const char* device) {
    const uint16_t length = length_of(device);
    if (length != base_length) return false;
    for (uint16_t i = 0; i < length; ++i)
        if (upper(base[i]) != device[i]) return false;
    return true;
}

}  // namespace

name_problem check_playable_name(const char* path) {
    const char* component = path;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '*' || *p == '?') return name_problem::wild_cards;
        if (*p == '\\' || *p == ':') component = p + 1;
    }
    const uint16_t length = length_of(component);
    uint16_t base_length = 0;
    while (base_length < length && component[base_length] != '.') ++base_length;
    for (const char* device : device_name_table)
        if (base_is(component, base_length, device)) return name_problem::device;
    // One dot, three characters after it.
    if (base_length == 0 || length != base_length + 4) return name_problem::no_extension;
    for (uint16_t i = uint16_t(base_length + 1); i < length; ++i)
        if (component[i] == '.') return name_problem::no_extension;
    return name_problem::none;
}

bool make_companion_name(char* out, uint16_t capacity, const char* path, const char* noted_directory,
                         const char* extension) {
    if (capacity == 0) return false;
    out[0] = 0;
    // The path up to the last dot of its name: the extension, of any
    // length, is replaced.
    uint16_t kept = 0;
    for (uint16_t i = 0; path[i] != 0; ++i) {
        if (path[i] == '\\' || path[i] == ':') kept = 0;
        if (path[i] == '.') kept = uint16_t(i + 1);
    }
    if (kept == 0) return false;
    name_builder b{out, capacity, 0, true};
    if (!names_own_location(path)) {
        uint16_t noted_length = length_of(noted_directory);
        b.append(noted_directory, noted_length);
        if (noted_length > 0 && noted_directory[noted_length - 1] != '\\') b.append("\\", 1);
    }
    b.append(path, kept);
    b.append(extension, length_of(extension));
    if (!b.fits) {
        out[0] = 0;
        return false;
    }
    out[b.length] = 0;
    return true;
}

}  // namespace script
