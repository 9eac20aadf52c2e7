// RTTEST.EXE: proves the real-mode runtime. Writes RTTEST.TXT with one
// "<check> PASS" or "<check> FAIL" line per check; the end-to-end test reads it.
#include "platform/bios_data_area.h"
#include "platform/dos/entry.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

extern "C" void* memmove(void*, const void*, size_t);
extern "C" void* memset(void*, int, size_t);
extern "C" int memcmp(const void*, const void*, size_t);
extern "C" char __bss_start[], core_data_end[];

namespace {

uint8_t zero_initialised[700];
uint16_t initialised = 0x1234;

const char* report_name = "RTTEST.TXT";

// The optional resident part's data is loaded behind .data, where the BSS
// begins, and moved behind the BSS by the start-up. Larger than the BSS,
// so the two places overlap and the move must run from the top.
constexpr uint16_t optional_pattern_bytes = 4096;
struct optional_pattern {
    uint8_t bytes[optional_pattern_bytes];
};
constexpr optional_pattern make_optional_pattern() {
    optional_pattern pattern{};
    for (uint16_t i = 0; i < optional_pattern_bytes; ++i) pattern.bytes[i] = uint8_t(i * 7 + 3);
    return pattern;
}
OPTIONAL_RESIDENT_TABLE const optional_pattern optional_table = make_optional_pattern();
OPTIONAL_RESIDENT_DATA uint8_t optional_zeroed[300];

void report(const char* check, bool passed) {
    target::line_buffer line;
    line.text(check).text(passed ? " PASS" : " FAIL");
    target::append_line(report_name, line.c_str());
}

// Dense cases that each compute something else, so the compiler cannot
// replace them by a table of values.
__attribute__((noipa)) int classify(int which, int value) {
    switch (which) {
    case 0: return value + 17;
    case 1: return value * 40;
    case 2: return value ^ 0x55;
    case 3: return value << 4;
    case 4: return 100 - value;
    case 5: return value * value;
    case 6: return value | 0x100;
    case 7: return value - 50;
    case 8: return value / 3;
    case 9: return value & 5;
    case 10: return value * 7 + 1;
    case 11: return ~value;
    default: return -1;
    }
}

int twice(int x) { return 2 * x; }
int square(int x) { return x * x; }
int negate(int x) { return -x; }

using operation = int (*)(int);
const operation operation_table[] = {twice, square, negate};

bool check_bss() {
    for (uint8_t b : zero_initialised)
        if (b) return false;
    return initialised == 0x1234;
}

bool check_optional_data() {
    const uint16_t core_bss = uint16_t(core_data_end - __bss_start);
    if (core_bss >= optional_pattern_bytes) return false;  // the overlap this check is for
    for (uint16_t i = 0; i < optional_pattern_bytes; ++i)
        if (optional_table.bytes[i] != uint8_t(i * 7 + 3)) return false;
    for (uint8_t b : optional_zeroed)
        if (b) return false;
    return true;
}

bool check_switch() {
    static const int expected[] = {17, 40, 0x57, 48, 96, 25, 0x106, -43, 2, 1, 71, -12, -1};
    for (int i = 0; i < 13; ++i)
        if (classify(i, i) != expected[i]) return false;
    return classify(-5, -5) == -1 && classify(12, 12) == -1;
}

bool check_function_table() {
    volatile int x = 7;
    return operation_table[0](x) == 14 && operation_table[1](x) == 49 && operation_table[2](x) == -7;
}

bool check_bios_data_area() {
    uint16_t columns = platform::peek16(platform::bios_data::columns);
    uint16_t crtc = platform::peek16(platform::bios_data::crtc_port);
    uint32_t start = target::bios_ticks();
    // The tick count must move within a few seconds of busy waiting.
    for (uint32_t spins = 0; spins < 50000000 && target::bios_ticks() == start; ++spins) {}
    return columns == 80 && (crtc == 0x3D4 || crtc == 0x3B4) && target::bios_ticks() != start;
}

bool check_memory_functions() {
    char buffer[16] = "abcdefghij";
    memmove(buffer + 2, buffer, 8);  // overlapping, destination above
    if (memcmp(buffer, "ababcdefgh", 10) != 0) return false;
    memmove(buffer, buffer + 2, 8);  // overlapping, destination below
    if (memcmp(buffer, "abcdefghgh", 10) != 0) return false;
    memset(buffer, 'z', 3);
    return memcmp(buffer, "zzzdefghgh", 10) == 0 && memcmp("a", "b", 1) < 0 && memcmp("b", "a", 1) > 0;
}

bool check_file_round_trip() {
    static uint8_t written[300];
    static uint8_t read_back[300];
    for (unsigned i = 0; i < sizeof written; ++i) written[i] = uint8_t(i * 7 + 3);
    int out = target::create_file("RTFILE.DAT");
    if (out < 0) return false;
    bool ok = target::write_file(out, written, sizeof written) == int(sizeof written);
    target::close_file(out);
    int in = target::open_file("RTFILE.DAT", 0);
    if (in < 0) return false;
    ok = ok && target::read_file(in, read_back, sizeof read_back) == int(sizeof read_back);
    target::close_file(in);
    return ok && memcmp(written, read_back, sizeof written) == 0;
}

bool check_far_memory() {
    static uint8_t local[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static uint8_t copy[8];
    platform::far_copy(platform::to_far(copy), platform::to_far(local), 8);
    platform::poke16(platform::to_far(local), 0xBEEF);
    return memcmp(copy, "\1\2\3\4\5\6\7\10", 8) == 0 && local[0] == 0xEF && local[1] == 0xBE &&
           platform::peek32(platform::to_far(local + 4)) == 0x08070605;
}

}  // namespace

extern "C" int program_main() {
    report("bss", check_bss());
    report("optional-data", check_optional_data());
    report("switch", check_switch());
    report("function-table", check_function_table());
    report("bios-data-area", check_bios_data_area());
    report("memory-functions", check_memory_functions());
    report("file-round-trip", check_file_round_trip());
    report("far-memory", check_far_memory());
    return 0;
}
