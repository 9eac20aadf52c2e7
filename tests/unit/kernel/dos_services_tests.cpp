// The DOS services on the simulated PC over a temporary host folder.
#include "vellimar/kernel/dos_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/dos_files.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace kernel;
using platform::biosregs;
using platform::far_ptr;
using platform::sim::pc;
namespace fs = std::filesystem;

namespace {

// Codes as DOS itself returns them in AX with carry set. The tests expect the same numbers in
// dos_error and, for calls that report failure in their result, in that result too.
constexpr uint16_t error_file_not_found = 0x02;
constexpr uint16_t error_path_not_found = 0x03;
constexpr uint16_t error_access_denied = 0x05;
constexpr uint16_t error_invalid_handle = 0x06;
constexpr uint16_t error_invalid_data = 0x0D;
constexpr uint16_t error_invalid_drive = 0x0F;
constexpr uint16_t error_no_more_files = 0x12;

// Each test works in its own temporary host folder, which the simulated PC is reset onto. Files
// can therefore be planted or inspected from the host side, with no call to the services under
// test.
class dos_services : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kernel_dos_XXXXXX";
        // mkdtemp fills in the X's of the array itself, so root_ must be taken from pattern after
        // the call, not before.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        pc().reset(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_host(const std::string& name, const std::string& text) {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a test that expects a file to be
    // gone has to ask fs::exists.
    std::string read_host(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Asks DOS directly (AH=2Fh answers in ES:BX), so the check does not depend on the service
    // code that is meant to put the area back.
    far_ptr transfer_area() {
        biosregs r;
        platform::initregs(r);
        r.ah = 0x2F;
        platform::intcall(0x21, r, r);
        return {r.bx, r.es};
    }
    // AH=1Ah takes the new area in DS:DX. DOS keeps only the address, so the area must outlive the
    // searches made with it.
    void set_transfer_area(const void* area) {
        biosregs r;
        platform::initregs(r);
        r.ah = 0x1A;
        far_ptr p = platform::to_far(area);
        r.ds = p.seg;
        r.dx = p.off;
        platform::intcall(0x21, r, r);
    }

    fs::path root_;
};

TEST_F(dos_services, file_round_trip_through_create_write_seek_read_rename_delete) {
    uint16_t handle = files::create_file("DATA.TXT", 0);
    ASSERT_EQ(files::dos_error, 0);
    EXPECT_GE(handle, 5);
    EXPECT_EQ(files::write_file(handle, "hello world", 11), 11);
    EXPECT_EQ(files::dos_error, 0);
    EXPECT_EQ(files::seek_file(handle, 6, 0, files::seek_from_start), 6u);
    char word[6] = {};
    EXPECT_EQ(files::read_file(handle, word, 5), 5);
    EXPECT_STREQ(word, "world");
    EXPECT_EQ(files::seek_file(handle, 0, 0, files::seek_from_end), 11u);
    // A backward move from the end: the distance is the signed DX:CX.
    EXPECT_EQ(files::seek_file(handle, 0xFFFB, 0xFFFF, files::seek_from_end), 6u);
    files::close_file(handle);
    EXPECT_EQ(files::dos_error, 0);
    EXPECT_EQ(read_host("DATA.TXT"), "hello world");

    handle = files::open_file("data.txt");
    ASSERT_EQ(files::dos_error, 0);
    EXPECT_EQ(files::write_file(handle, "J", 1), 1);
    files::close_file(handle);
    EXPECT_EQ(read_host("DATA.TXT"), "Jello world");

    files::rename_file("DATA.TXT", "KEPT.TXT");
    EXPECT_EQ(files::dos_error, 0);
    EXPECT_FALSE(fs::exists(root_ / "DATA.TXT"));
    EXPECT_EQ(read_host("KEPT.TXT"), "Jello world");
    files::delete_file("KEPT.TXT");
    EXPECT_EQ(files::dos_error, 0);
    EXPECT_FALSE(fs::exists(root_ / "KEPT.TXT"));
}

TEST_F(dos_services, failures_leave_the_code_in_dos_error_and_in_the_result) {
    write_host("TAKEN.TXT", "x");
    write_host("OTHER.TXT", "y");
    struct failure_case {
        const char* what;
        std::function<uint32_t()> operation;
        uint16_t error;
    };
    const failure_case failure_table[] = {
        {"open of a missing file", [] { return files::open_file("MISSING.TXT"); }, error_file_not_found},
        {"delete of a missing file", [] { return files::delete_file("MISSING.TXT"); }, error_file_not_found},
        {"rename of a missing file", [] { return files::rename_file("MISSING.TXT", "NEW.TXT"); }, error_file_not_found},
        {"rename onto a taken name", [] { return files::rename_file("OTHER.TXT", "TAKEN.TXT"); }, error_access_denied},
        {"change to a missing directory", [] { return files::change_directory("NOWHERE"); }, error_path_not_found},
        {"create in a missing directory", [] { return files::create_file("NOWHERE\\A.TXT", 0); }, error_path_not_found},
        {"close of a handle never opened", [] { return files::close_file(12); }, error_invalid_handle},
        {"read of a handle never opened",
         [] {
             char buffer[4];
             return files::read_file(12, buffer, 4);
         },
         error_invalid_handle},
        {"seek of a handle never opened", [] { return files::seek_file(12, 0, 0, files::seek_from_start); },
         error_invalid_handle},
    };
    for (const auto& c : failure_table) {
        files::dos_error = 0;
        EXPECT_EQ(c.operation(), c.error) << c.what;
        EXPECT_EQ(files::dos_error, c.error) << c.what;
    }
    EXPECT_EQ(read_host("TAKEN.TXT"), "x");
    // A later success clears the code.
    files::close_file(files::open_file("OTHER.TXT"));
    EXPECT_EQ(files::dos_error, 0);
}

TEST_F(dos_services, find_first_and_next_leave_the_previous_transfer_area_in_place) {
    write_host("ONE.QXD", "1");
    write_host("TWO.QXD", "22");
    write_host("NOTE.TXT", "3");
    uint8_t own_area[128];
    std::memset(own_area, 0xA5, sizeof own_area);
    set_transfer_area(own_area);
    far_ptr own = transfer_area();

    files::find_result result{};
    std::vector<std::string> found;
    for (files::find_first("*.QXD", 0, &result); files::dos_error == 0; files::find_next(&result)) {
        found.push_back(result.name);
        EXPECT_EQ(transfer_area(), own);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"ONE.QXD", "TWO.QXD"}));
    EXPECT_EQ(files::dos_error, error_no_more_files);
    EXPECT_EQ(transfer_area(), own);
    for (uint8_t b : own_area) ASSERT_EQ(b, 0xA5) << "the search wrote into the caller's area";

    EXPECT_EQ(files::find_first("*.BAT", 0, &result), error_no_more_files);
    EXPECT_EQ(files::dos_error, error_no_more_files);
    EXPECT_EQ(transfer_area(), own);
    files::find_first("TWO.QXD", 0, &result);
    EXPECT_EQ(result.size, 2u);
}

TEST_F(dos_services, current_directory_results) {
    fs::create_directory(root_ / "WORK");
    struct directory_case {
        const char* change_to;  // nullptr: stay
        char drive;
        const char* text;
        size_t end;  // where the result points
        uint16_t error;
    };
    const directory_case directory_table[] = {
        {nullptr, 0, "\\", 1, 0},
        {nullptr, 'C', "\\", 1, 0},
        {"WORK", 0, "\\WORK\\", 6, 0},
        {"\\WORK", 'c', "\\WORK\\", 6, 0},
        {"\\", 0, "\\", 1, 0},
        {nullptr, 'X', "\\", 1, error_invalid_drive},
        {nullptr, '1', "\\", 1, error_invalid_drive},
    };
    for (const auto& c : directory_table) {
        if (c.change_to) {
            files::change_directory(c.change_to);
            ASSERT_EQ(files::dos_error, 0) << c.change_to;
        }
        char buffer[current_directory_size];
        std::memset(buffer, 'z', sizeof buffer);
        char* end = current_directory(c.drive, buffer);
        EXPECT_STREQ(buffer, c.text) << c.drive;
        EXPECT_EQ(end, buffer + c.end) << c.text;
        EXPECT_EQ(*end, 0);
        EXPECT_EQ(files::dos_error, c.error);
    }
}

biosregs call_dos(uint16_t ax, uint16_t bx = 0) {
    biosregs r = platform::service_registers(ax);
    r.bx = bx;
    platform::intcall(0x21, r, r);
    return r;
}

// INT 21h AH=48h with BX=FFFFh: the largest block the current strategy finds.
uint16_t largest_free_block() { return call_dos(0x4800, 0xFFFF).bx; }

TEST_F(dos_services, an_upper_block_comes_from_upper_memory_or_not_at_all_with_strategy_and_link_kept) {
    const struct {
        const char* what;
        uint16_t offered;  // upper memory in paragraphs, 0: none
        bool linked_before;
        uint16_t asked;
        bool given;
    } upper_case_table[] = {
        {"no upper memory", 0, false, 0x0800, false},
        {"a block that fits", 0x1000, false, 0x0800, true},
        {"linked before", 0x1000, true, 0x0800, true},
        {"too small", 0x0400, false, 0x0800, false},
    };
    for (const auto& c : upper_case_table) {
        SCOPED_TRACE(c.what);
        pc().reset(root_);
        if (c.offered) pc().offer_upper_memory(c.offered);
        if (c.linked_before) call_dos(0x5803, 1);
        call_dos(0x5801, 0x0001);  // best fit, low memory
        const uint16_t conventional_free = largest_free_block();
        const uint16_t block = allocate_upper_block(c.asked);
        EXPECT_EQ(call_dos(0x5800).ax, 0x0001);
        EXPECT_EQ(call_dos(0x5802).al, c.linked_before ? 1 : 0);
        EXPECT_EQ(largest_free_block(), conventional_free);
        if (!c.given) {
            EXPECT_EQ(block, 0);
            continue;
        }
        EXPECT_EQ(block, platform::sim::upper_memory_segment + 1);
        const far_ptr header{0, uint16_t(block - 1)};
        EXPECT_EQ(platform::peek16(header.advanced(1)), platform::psp_segment());
        EXPECT_EQ(platform::peek16(header.advanced(3)), c.asked);
    }
}

TEST_F(dos_services, drives_are_letters_and_clear_dos_error) {
    files::dos_error = 99;
    EXPECT_EQ(files::current_drive(), 'C');
    EXPECT_EQ(files::dos_error, 0);
    files::dos_error = 99;
    files::select_drive('c');
    EXPECT_EQ(files::dos_error, 0);
    EXPECT_EQ(files::current_drive(), 'C');
}

// Answers the name parse, which the simulated DOS lacks, and notes what
// the load call was given before passing it on.
class run_program_test : public dos_services {
protected:
    void SetUp() override {
        // The base resets the machine, so it must run before the vector is read; the handler saved
        // below is then the one that serves this test.
        dos_services::SetUp();
        far_ptr dos = pc().vector(0x21);
        pc().set_vector(0x21, pc().install_code([this, dos](biosregs& r) {
            if (r.ah == 0x29) return parse(r);
            // AX=4B00h is load and execute, with ES:BX on the parameter block: the environment
            // segment at offset 0, the far pointer to the tail at 2 and those to the two file
            // control blocks at 6 and 10.
            if (r.ax == 0x4B00) {
                far_ptr block{r.bx, r.es};
                environment = read16(block);
                first_fcb = fcb_name(block.advanced(6));
                second_fcb = fcb_name(block.advanced(10));
                // Fails as DOS does, with the code in AX and carry set. The call is not passed on,
                // so the simulated DOS never sees this load.
                if (refuse_load) {
                    r.ax = error_file_not_found;
                    r.eflags |= platform::flag_carry;
                    return;
                }
            }
            pc().call_far(dos, r);
        }));
    }

    static uint16_t read16(far_ptr p) { return uint16_t(pc().read8(p) | pc().read8(p.advanced(1)) << 8); }
    // pointer_at holds offset then segment. Byte 0 of the block is the drive, and bytes 1 to 11
    // are the name padded with blanks. For an all-blank name find_last_not_of gives npos, npos + 1
    // wraps to 0 and the result is empty.
    static std::string fcb_name(far_ptr pointer_at) {
        far_ptr fcb{read16(pointer_at), read16(pointer_at.advanced(2))};
        std::string name;
        for (uint16_t i = 1; i <= 11; ++i) name += char(pc().read8(fcb.advanced(i)));
        return name.substr(0, name.find_last_not_of(' ') + 1);
    }
    // Skips blanks, takes the name up to a blank, CR or null, and leaves SI at that stop so that a
    // second parse can go on from there: " ONE.QXD TWO.QXD" gives ONE.QXD, then TWO.QXD. The dot
    // is stored like any other character and the block keeps 11 characters at most, while parsed
    // keeps the whole name.
    void parse(biosregs& r) {
        far_ptr p{r.si, r.ds};
        while (pc().read8(p) == ' ') p = p.advanced(1);
        std::string name;
        for (char c; (c = char(pc().read8(p))) != ' ' && c != '\r' && c != 0; p = p.advanced(1)) name += c;
        far_ptr fcb{r.di, r.es};
        pc().write8(fcb, 0);
        for (uint16_t i = 0; i < 11; ++i) pc().write8(fcb.advanced(1 + i), i < name.size() ? name[i] : ' ');
        parsed.push_back(name);
        r.si = p.off;
        r.al = 0;
    }

    bool refuse_load = false;
    std::vector<std::string> parsed;
    uint16_t environment = 0;
    std::string first_fcb, second_fcb;
};

TEST_F(run_program_test, tails_are_put_into_dos_form_in_place) {
    struct tail_case {
        std::string tail;      // with the placeholder first
        std::string passed;    // the tail text DOS is given
        std::string dos_form;  // the caller's buffer afterwards
        std::string first, second;
    };
    const tail_case tail_table[] = {
        {"?/X", "/X", std::string("\x02/X\r", 4), "/X", ""},
        {"", "", std::string("\0", 1), "", ""},
        {" ", "", std::string("\x00\r", 2), "", ""},
        {"?abc\r", "abc",
         std::string("\x03"
                     "abc\r",
                     5),
         "abc", ""},
        {"? ONE.QXD TWO.QXD", " ONE.QXD TWO.QXD", std::string("\x10 ONE.QXD TWO.QXD\r", 18), "ONE.QXD", "TWO.QXD"},
    };
    for (const auto& c : tail_table) {
        parsed.clear();
        size_t before = pc().exec_calls().size();
        std::string buffer = c.tail;
        buffer.push_back('\0');
        EXPECT_EQ(run_program("C:\\QXDEDIT.EXE", buffer.data()), 0) << c.tail;
        EXPECT_EQ(files::dos_error, 0);
        ASSERT_EQ(pc().exec_calls().size(), before + 1);
        EXPECT_EQ(pc().exec_calls().back().program, "C:\\QXDEDIT.EXE");
        EXPECT_EQ(pc().exec_calls().back().tail, c.passed) << c.tail;
        EXPECT_EQ(buffer.substr(0, c.dos_form.size()), c.dos_form) << c.tail;
        EXPECT_EQ(parsed.size(), 2u) << "both control blocks are parsed";
        EXPECT_EQ(first_fcb, c.first);
        EXPECT_EQ(second_fcb, c.second);
        EXPECT_EQ(environment, platform::environment_segment());
    }
}

TEST_F(run_program_test, transfer_area_survives_and_failures_come_back_negative) {
    uint8_t own_area[128] = {};
    set_transfer_area(own_area);
    far_ptr own = transfer_area();
    char tail[] = " ";
    EXPECT_EQ(run_program("QXDEDIT.EXE", tail), 0);
    EXPECT_EQ(transfer_area(), own) << "DOS leaves the area in the child's PSP";

    refuse_load = true;
    char again[] = " ";
    EXPECT_EQ(run_program("QXDEDIT.EXE", again), -int16_t(error_file_not_found));
    EXPECT_EQ(files::dos_error, error_file_not_found);
    EXPECT_EQ(transfer_area(), own);
}

TEST_F(run_program_test, a_tail_longer_than_dos_holds_is_refused_untouched) {
    std::string longest = "?" + std::string(126, 'a');
    std::string buffer = longest + '\0';
    EXPECT_EQ(run_program("QXDEDIT.EXE", buffer.data()), 0);
    EXPECT_EQ(uint8_t(buffer[0]), 126);
    EXPECT_EQ(buffer[127], '\r');

    size_t before = pc().exec_calls().size();
    buffer = "?" + std::string(127, 'a') + '\0';
    EXPECT_EQ(run_program("QXDEDIT.EXE", buffer.data()), -int16_t(error_invalid_data));
    EXPECT_EQ(files::dos_error, error_invalid_data);
    EXPECT_EQ(pc().exec_calls().size(), before);
    EXPECT_EQ(buffer, "?" + std::string(127, 'a') + '\0');
}

}  // namespace
