// PACKTEST.EXE: packs each pack case into its file through DOS, reads the
// file back and unpacks it; writes "<file> PASS" or "<file> FAIL" lines to
// PACKTEST.TXT. The end-to-end test also compares the files with the host's.
#include "platform/dos/entry.h"
#include "tests/target/dos_io.h"
#include "tests/target/pack_cases.h"

namespace {

bool write_to_handle(void* context, const uint8_t* buffer, uint16_t count) {
    return target::write_file(*static_cast<int*>(context), buffer, count) == count;
}

uint16_t read_from_handle(void* context, uint8_t* buffer, uint16_t count) {
    int n = target::read_file(*static_cast<int*>(context), buffer, count);
    return n < 0 ? 0 : uint16_t(n);
}

bool round_trip(const target::pack_case& c) {
    int handle = target::create_file(c.file_name);
    if (handle < 0) return false;
    bool packed = target::pack_case_into(c, {&handle, write_to_handle});
    target::close_file(handle);
    handle = target::open_file(c.file_name, 0);
    if (handle < 0) return false;
    bool unpacked = target::unpacks_to_case(c, {&handle, read_from_handle});
    target::close_file(handle);
    return packed && unpacked;
}

}  // namespace

extern "C" int program_main() {
    for (unsigned i = 0; i < target::pack_case_count; ++i) {
        const target::pack_case& c = target::pack_case_table[i];
        target::line_buffer line;
        line.text(c.file_name).text(round_trip(c) ? " PASS" : " FAIL");
        target::append_line("PACKTEST.TXT", line.c_str());
    }
    return 0;
}
