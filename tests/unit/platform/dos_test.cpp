// DOS over a temporary host folder: files, search, directories, console,
// memory blocks, termination and the small informational calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;
namespace fs = std::filesystem;

namespace {

// Each test issues INT 21h calls through register blocks and compares the result with what the
// host file system, the simulated machine or its memory then shows. Drive C: is the folder
// "inside", one level below a fresh temporary folder, so a test can put files just above the DOS
// root and prove that paths do not reach them. SetUp resets the machine, which gives a test its
// own handles, memory chain and console. The helpers load registers, call DOS and return the whole
// register block, where carry means failure and AX then holds the error code. Searches need
// use_own_dta first, since find_all reads names from the fixture's buffer.
class dos : public ::testing::Test {
protected:
    // mkdtemp writes the final name over the X's, so the pattern is a writable array and not a
    // string literal. The folder has to exist before reset receives it as the drive.
    void SetUp() override {
        char pattern[] = "/tmp/sim_dos_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "inside");
        pc().reset(root_ / "inside");
    }
    // This takes the parent with everything in it, including files placed above the DOS root.
    // remove_all deletes a symbolic link itself and does not follow it, so the link back to root_
    // made by one test causes no loop.
    void TearDown() override { fs::remove_all(root_); }

    fs::path folder() const { return root_ / "inside"; }
    // Goes round DOS, so the name keeps its host spelling and may be longer than 8.3. The stream
    // is a temporary that closes at the end of the statement, so the text is on the host before
    // the next DOS call.
    void write_host(const fs::path& relative, const std::string& text) {
        fs::create_directories((folder() / relative).parent_path());
        std::ofstream(folder() / relative, std::ios::binary) << text;
    }

    // INT 21h with DS:DX at `name` when one is given.
    biosregs call(uint16_t ax, const char* name = nullptr, uint16_t bx = 0, uint16_t cx = 0) {
        biosregs r;
        initregs(r);
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        // Without a name DS and DX stay as initregs left them, so calls that take a number in DX
        // need their own register block.
        if (name) {
            far_ptr p = to_far(name);
            r.ds = p.seg;
            r.dx = p.off;
        }
        // The same block goes in and comes out, so the returned copy carries the results, the
        // flags and whatever the call left alone.
        intcall(0x21, r, r);
        return r;
    }
    // Serves both 3Fh read and 40h write, which take the same registers: handle in BX, count in
    // CX, buffer at DS:DX. A count of 0 is passed on, because DOS gives a write of nothing a
    // meaning of its own.
    biosregs transfer(uint8_t ah, uint16_t handle, void* buffer, uint16_t bytes) {
        biosregs r;
        initregs(r);
        r.ah = ah;
        r.bx = handle;
        r.cx = bytes;
        far_ptr p = to_far(buffer);
        r.ds = p.seg;
        r.dx = p.off;
        intcall(0x21, r, r);
        return r;
    }
    std::string read_handle(uint16_t handle, uint16_t bytes) {
        std::string text(bytes, '\0');
        biosregs r = transfer(0x3F, handle, text.data(), bytes);
        EXPECT_FALSE(r.carry());
        // After success AX is the number of bytes really read, which may be below the request:
        // asking for 100 with 5 left gives a string of 5. After a failure AX is an error code and
        // must not be used as a length.
        text.resize(r.carry() ? 0 : r.ax);
        return text;
    }
    // Method 0 counts from the start, 1 from the current position and 2 from the end. The new
    // position comes back in DX:AX.
    biosregs seek(uint16_t handle, uint8_t method, int32_t distance) {
        biosregs r;
        initregs(r);
        r.ah = 0x42;
        r.al = method;
        r.bx = handle;
        // The distance travels as two halves, CX high and DX low: -5 is FFFFFFFBh, so CX is FFFFh
        // and DX is FFFBh.
        r.cx = uint16_t(uint32_t(distance) >> 16);
        r.dx = uint16_t(distance);
        intcall(0x21, r, r);
        return r;
    }
    // Every name that find first/next reports for `pattern`.
    std::vector<std::string> find_all(const char* pattern, uint16_t attributes) {
        std::vector<std::string> names;
        // Find next takes no pattern, because the search goes on from the state that find first
        // left behind. Carry ends the loop for an error as well as for no more files, so an empty
        // result does not tell the two apart.
        for (biosregs r = call(0x4E00, pattern, 0, attributes); !r.carry(); r = call(0x4F00)) {
            names.push_back(dta_name());
            // Stops at 51 names, so a search that never reports its end fails the comparison and
            // does not hang the test.
            if (names.size() > 50) break;
        }
        return names;
    }
    // The name sits at offset 1Eh and ends with a zero. Thirteen bytes are its largest size: 8 for
    // the name, a dot, 3 for the extension and the zero.
    std::string dta_name() {
        std::string name;
        for (uint16_t i = 0; i < 13 && dta_[0x1E + i]; ++i) name += char(dta_[0x1E + i]);
        return name;
    }
    // DOS keeps the address and not a copy, so later finds write straight into dta_. The machine
    // is reset for each test, so each test that searches has to call this again.
    void use_own_dta() {
        far_ptr p = to_far(dta_);
        biosregs r;
        initregs(r);
        r.ah = 0x1A;
        r.ds = p.seg;
        r.dx = p.off;
        intcall(0x21, r, r);
    }

    fs::path root_;
    // Offsets the tests use after a find: 15h attribute, 18h date, 1Ah size as four bytes, 1Eh
    // name.
    uint8_t dta_[128] = {};
};

TEST_F(dos, file_round_trip_create_write_read_seek_delete) {
    biosregs r = call(0x3C00, "data.txt");
    ASSERT_FALSE(r.carry());
    uint16_t handle = r.ax;
    // Handles 0 to 4 are the standard devices, so the first file opened gets 5 or more.
    EXPECT_GE(handle, 5);
    char text[] = "hello world";
    r = transfer(0x40, handle, text, 11);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 11);
    EXPECT_FALSE(call(0x3E00, nullptr, handle).carry());
    EXPECT_TRUE(fs::exists(folder() / "DATA.TXT")) << "DOS stores new names upper-case";
    EXPECT_EQ(call(0x3E00, nullptr, handle).ax, 6) << "closed twice";

    // Drive letter, leading backslash and mixed case must all lead to the file stored as DATA.TXT.
    r = call(0x3D00, "C:\\Data.Txt");
    ASSERT_FALSE(r.carry());
    handle = r.ax;
    r = seek(handle, 0, 6);
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(read_handle(handle, 100), "world");
    EXPECT_EQ(read_handle(handle, 100), "") << "end of file reads nothing";
    // The reads left the position at 11, so five back is 6. This fails if the upper half of a
    // negative distance is lost.
    r = seek(handle, 1, -5);
    EXPECT_EQ(r.ax, 6);
    // Moving by 0 from the end is the usual way to ask for a file's size, here the 11 bytes of
    // "hello world".
    r = seek(handle, 2, 0);
    EXPECT_EQ(r.ax, 11);
    r = transfer(0x40, handle, text, 1);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 5) << "written through a read-only handle";
    // There is no method 3, and error 1 is DOS's "invalid function".
    EXPECT_EQ(seek(handle, 3, 0).ax, 1);
    call(0x3E00, nullptr, handle);

    // Read-write: overwrite in place, then cut with a write of nothing.
    handle = call(0x3D02, "DATA.TXT").ax;
    char upper_word[] = "HELLO";
    transfer(0x40, handle, upper_word, 5);
    // A write of 0 bytes sets the file's length to the current position. After the five letters
    // that is 5, so " world" is cut off.
    transfer(0x40, handle, upper_word, 0);
    call(0x3E00, nullptr, handle);
    std::ifstream in(folder() / "DATA.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "HELLO");

    EXPECT_FALSE(call(0x4100, "data.txt").carry());
    EXPECT_FALSE(fs::exists(folder() / "DATA.TXT"));
    r = call(0x3D00, "DATA.TXT");
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 2);
}

TEST_F(dos, host_names_match_case_insensitively_and_long_names_stay_hidden) {
    write_host("mixed.Txt", "abc");
    write_host("longname1.txt", "x");
    biosregs r = call(0x3D00, "MIXED.TXT");
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(read_handle(r.ax, 10), "abc");
    // r still holds the handle from the open, because read_handle works on a register block of its
    // own.
    call(0x3E00, nullptr, r.ax);
    // DOS cuts the long name to LONGNAME.TXT, which the host does not have.
    EXPECT_EQ(call(0x3D00, "longname1.txt").ax, 2);
    // Creating over an existing host name reuses it instead of adding a twin.
    r = call(0x3C00, "MIXED.TXT");
    call(0x3E00, nullptr, r.ax);
    EXPECT_TRUE(fs::exists(folder() / "mixed.Txt"));
    // This check and the one before it tell the two spellings apart only on a host with a
    // case-sensitive file system.
    EXPECT_FALSE(fs::exists(folder() / "MIXED.TXT"));
}

TEST_F(dos, errors_for_missing_files_and_paths_that_leave_the_folder) {
    // OUT is a link inside the drive that leads to the folder above it, where SECRET.TXT does
    // exist. An error for those paths therefore shows a refusal and not just a missing file.
    fs::create_directory_symlink(root_, folder() / "OUT");
    std::ofstream(root_ / "SECRET.TXT") << "host";
    write_host("SUB/INNER.TXT", "in");
    struct error_case {
        const char* name;
        uint16_t ax;
        const char* path;
        uint16_t error;
    };
    // Error 3 stands for a path that cannot be followed or leaves the drive, 2 for a good
    // directory without that file, 5 for access denied, 0Ch for a bad access mode and 12h for no
    // more files. In SUB\..\..\SECRET.TXT the first ".." returns to the root and is fine; the
    // second one leaves it.
    const error_case error_table[] = {
        {"open missing file", 0x3D00, "NOFILE.TXT", 2},
        {"open in missing directory", 0x3D00, "NODIR\\X.TXT", 3},
        {"open above the root", 0x3D00, "..\\SECRET.TXT", 3},
        {"open above the root from a subdirectory", 0x3D00, "SUB\\..\\..\\SECRET.TXT", 3},
        {"open above an absolute root", 0x3D00, "C:\\..\\SECRET.TXT", 3},
        {"open on another drive", 0x3D00, "D:\\SECRET.TXT", 3},
        {"open an absolute host path", 0x3D00, "/tmp/SECRET.TXT", 3},
        {"open through a link out of the folder", 0x3D00, "OUT\\SECRET.TXT", 3},
        {"open a directory", 0x3D00, "SUB", 5},
        {"open with a bad access mode", 0x3D03, "SUB\\INNER.TXT", 0x0C},
        {"open a name with a bad character", 0x3D00, "A+B.TXT", 3},
        {"create above the root", 0x3C00, "..\\ESCAPE.TXT", 3},
        {"create in missing directory", 0x3C00, "NODIR\\NEW.TXT", 3},
        {"delete missing file", 0x4100, "NOFILE.TXT", 2},
        {"delete above the root", 0x4100, "..\\SECRET.TXT", 3},
        {"change to missing directory", 0x3B00, "NODIR", 3},
        {"change above the root", 0x3B00, "..", 3},
        {"attributes of missing file", 0x4300, "NOFILE.TXT", 2},
        {"find in missing directory", 0x4E00, "NODIR\\*.*", 3},
        {"find above the root", 0x4E00, "..\\*.*", 3},
        {"find with no match", 0x4E00, "*.XYZ", 0x12},
    };
    // The find rows and find_all below write into the DTA, so it is set before the first call.
    use_own_dta();
    for (const auto& e : error_table) {
        SCOPED_TRACE(e.name);
        biosregs r = call(e.ax, e.path);
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, e.error);
    }
    // An error code alone would not prove that the refused calls left the host untouched, so the
    // folder above the drive is checked too.
    EXPECT_FALSE(fs::exists(root_ / "ESCAPE.TXT"));
    EXPECT_TRUE(fs::exists(root_ / "SECRET.TXT"));
    EXPECT_EQ(find_all("*.*", 0x10), (std::vector<std::string>{"SUB"})) << "the link stays invisible";
}

TEST_F(dos, handles_run_out_and_bad_handles_are_refused) {
    write_host("A.TXT", "a");
    std::vector<uint16_t> handles;
    for (;;) {
        biosregs r = call(0x3D00, "A.TXT");
        if (r.carry()) {
            EXPECT_EQ(r.ax, 4);
            break;
        }
        handles.push_back(r.ax);
        // Ends the test if the opens never fail, where the loop would otherwise run on.
        ASSERT_LT(handles.size(), 30u);
    }
    // A program has 20 handles, and the five standard ones leave 15.
    EXPECT_EQ(handles.size(), 15u);
    // With no handle left, create has to fail before it touches the folder, or an empty NEW.TXT
    // would stay behind.
    EXPECT_EQ(call(0x3C00, "NEW.TXT").ax, 4);
    EXPECT_FALSE(fs::exists(folder() / "NEW.TXT"));
    for (uint16_t h : handles) call(0x3E00, nullptr, h);

    char byte;
    // 7 and 19 lie inside the table of 20 but are closed by now, 20 is the first number past it,
    // and FFFFh is the largest value BX can hold.
    for (uint16_t handle : std::initializer_list<uint16_t>{7, 19, 20, 0xFFFF}) {
        biosregs r = transfer(0x3F, handle, &byte, 1);
        EXPECT_TRUE(r.carry()) << handle;
        EXPECT_EQ(r.ax, 6) << handle;
        EXPECT_EQ(seek(handle, 0, 0).ax, 6) << handle;
    }
}

TEST_F(dos, find_first_and_next_match_wildcards_in_8_3_form) {
    write_host("A.QXD", "12345");
    write_host("B.QXD", "");
    write_host("AB.QXD", "");
    write_host("NOTES.TXT", "");
    write_host("README", "");
    write_host("longname1.qxd", "");
    write_host("SUB/INNER.TXT", "");
    use_own_dta();
    struct find_case {
        const char* pattern;
        uint16_t attributes;
        std::vector<std::string> names;
    };
    // Names are expected in alphabetical order. "*.*" also matches a name without an extension,
    // while "*" matches nothing else, hence README alone. Attribute 10h adds directories to the
    // plain files, and "." and ".." show up in SUB but not in the root. longname1.qxd appears in
    // no row, as its nine letters do not fit 8.3.
    const find_case find_table[] = {
        {"*.QXD", 0, {"A.QXD", "AB.QXD", "B.QXD"}},
        {"?.QXD", 0, {"A.QXD", "B.QXD"}},
        {"a*.qxd", 0, {"A.QXD", "AB.QXD"}},
        {"*.*", 0, {"A.QXD", "AB.QXD", "B.QXD", "NOTES.TXT", "README"}},
        {"*.*", 0x10, {"A.QXD", "AB.QXD", "B.QXD", "NOTES.TXT", "README", "SUB"}},
        {"*", 0, {"README"}},
        {"NOTES.*", 0, {"NOTES.TXT"}},
        {"C:\\SUB\\*.*", 0x10, {".", "..", "INNER.TXT"}},
        {"SUB\\*.TXT", 0, {"INNER.TXT"}},
    };
    for (const auto& f : find_table) {
        SCOPED_TRACE(f.pattern);
        EXPECT_EQ(find_all(f.pattern, f.attributes), f.names);
    }

    ASSERT_FALSE(call(0x4E00, "A.QXD", 0, 0).carry());
    EXPECT_EQ(dta_[0x15], 0x20);
    EXPECT_EQ(dta_[0x1A] | dta_[0x1B] << 8 | dta_[0x1C] << 16 | dta_[0x1D] << 24, 5);
    // A DOS date packs the year since 1980 into the top 7 bits, the month into the next 4 and the
    // day into the low 5. Year 2020 is thus 40.
    uint16_t date = uint16_t(dta_[0x18] | dta_[0x19] << 8);
    EXPECT_GE(date >> 9, 40) << "written after 2020";
    EXPECT_GE((date >> 5) & 15, 1);
    // The pattern had no wildcard and its one match is used up, so the search must end here with
    // 12h.
    biosregs r = call(0x4F00);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 0x12);

    // The DTA address is what 2Fh reports.
    r = call(0x2F00);
    // A far_ptr takes the offset first and the segment second, so ES:BX is written as BX, ES.
    EXPECT_EQ((far_ptr{r.bx, r.es}), to_far(dta_));
}

TEST_F(dos, find_first_snapshots_the_directory) {
    write_host("A.TXT", "");
    use_own_dta();
    ASSERT_FALSE(call(0x4E00, "*.TXT", 0, 0).carry());
    // B.TXT fits the pattern and sorts after A.TXT, so a search that read the folder afresh would
    // report it.
    write_host("B.TXT", "");
    EXPECT_TRUE(call(0x4F00).carry()) << "a file made after the search began stays out of it";
}

TEST_F(dos, change_and_get_the_current_directory) {
    write_host("SUB/DEEP/INNER.TXT", "deep");
    char cwd[64];
    // Function 47h counts drives from 1, with 0 for the current one, so 3 is C: and 4 is D:. It
    // writes the path to DS:SI without drive letter or leading backslash.
    auto get_cwd = [&](uint8_t drive) {
        // Filling with 'x' first means that an old result cannot pass for a new one, and that the
        // empty string of the root has to be written by DOS.
        std::fill(std::begin(cwd), std::end(cwd), 'x');
        biosregs r;
        initregs(r);
        r.ah = 0x47;
        r.dl = drive;
        far_ptr p = to_far(cwd);
        r.ds = p.seg;
        r.si = p.off;
        intcall(0x21, r, r);
        return r;
    };
    EXPECT_FALSE(call(0x3B00, "sub\\deep").carry());
    EXPECT_FALSE(get_cwd(0).carry());
    EXPECT_STREQ(cwd, "SUB\\DEEP");
    EXPECT_FALSE(get_cwd(3).carry());
    EXPECT_EQ(get_cwd(4).ax, 0x0F) << "no drive D:";

    biosregs r = call(0x3D00, "INNER.TXT");
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(read_handle(r.ax, 10), "deep");
    call(0x3E00, nullptr, r.ax);
    // Two steps up from SUB\DEEP reach the root exactly, which is allowed; a third would leave the
    // drive.
    EXPECT_FALSE(call(0x3D00, "..\\..\\SUB\\DEEP\\INNER.TXT").carry());
    EXPECT_FALSE(call(0x3B00, "\\").carry());
    get_cwd(0);
    EXPECT_STREQ(cwd, "");
}

TEST_F(dos, attributes_tell_files_from_directories) {
    write_host("SUB/F.TXT", "");
    EXPECT_EQ(call(0x4300, "SUB").cx, 0x10);
    EXPECT_EQ(call(0x4300, "SUB\\F.TXT").cx & 0x10, 0);
    EXPECT_FALSE(call(0x4301, "SUB\\F.TXT", 0, 0x01).carry());
    // Hidden and system stay with the file until it is deleted.
    EXPECT_FALSE(call(0x4301, "SUB\\F.TXT", 0, 0x22).carry());
    // 22h is archive (20h) plus hidden (02h).
    EXPECT_EQ(call(0x4300, "SUB\\F.TXT").cx, 0x22);
    EXPECT_FALSE(call(0x4100, "SUB\\F.TXT").carry());
    // The same name made again must start out as a plain file with just the archive bit, so the
    // remembered attributes must not outlive the delete.
    write_host("SUB/F.TXT", "");
    EXPECT_EQ(call(0x4300, "SUB\\F.TXT").cx, 0x20);
}

TEST_F(dos, console_reads_a_line_through_int_16h_and_writes_are_captured) {
    int keys_seen = 0;
    far_ptr bios = get_vector(0x16);
    // Counts the enhanced reads and passes each call on to the BIOS with the same registers, so
    // DOS still gets its key.
    set_vector(0x16, pc().install_code([&](biosregs& r) {
        if (r.ah == 0x10) ++keys_seen;
        pc().call_far(bios, r);
    }));
    pc().type_text("dirx\b\r");
    pc().tap_key(0x48, true);  // an extended key typed after the line stays in the buffer
    // DOS takes the whole line first and then hands it out in pieces. The Backspace has removed
    // the "x", and Enter becomes CR LF.
    EXPECT_EQ(read_handle(0, 3), "dir");
    EXPECT_EQ(read_handle(0, 128), "\r\n") << "the rest of the line comes next";
    // One read for each key of the line: d, i, r, x, Backspace and Enter. The second read_handle
    // fetched no key, nor was the Up key touched.
    EXPECT_EQ(keys_seen, 6);

    // The buffer holds just the Up key, so the read drops it and then waits, and the idle callback
    // supplies the next line.
    pc().on_idle([] { pc().type_text("ok\r"); });
    EXPECT_EQ(read_handle(0, 128), "ok\r\n") << "the grey Up key is no character";

    char text[] = "out\r\n";
    transfer(0x40, 1, text, 5);
    transfer(0x40, 2, text, 3);
    EXPECT_EQ(pc().console_output(), "out\r\nout");
}

TEST_F(dos, buffered_input_keeps_the_line_to_its_room_and_ends_it_with_enter) {
    struct line_case {
        const char* typed;
        uint8_t room;
        const char* kept;
    };
    const line_case line_case_table[] = {
        {"dir\r", 10, "dir"},
        {"dirx\b\r", 10, "dir"},
        {"abcdef\r", 4, "abc"},  // the room holds the Enter too
        {"\r", 1, ""},
    };
    for (const line_case& c : line_case_table) {
        SCOPED_TRACE(c.typed);
        uint8_t buffer[16];
        // A filler that differs from text, Enter and zero shows where DOS stopped writing.
        std::fill(std::begin(buffer), std::end(buffer), uint8_t(0xEE));
        // The caller puts the room in byte 0. DOS returns the count without the Enter in byte 1
        // and the text from byte 2 on.
        buffer[0] = c.room;
        pc().type_text(c.typed);
        const far_ptr at = platform::to_far(buffer);
        biosregs r;
        initregs(r);
        r.ah = 0x0A;  // INT 21h AH=0Ah: buffered keyboard input
        r.ds = at.seg;
        r.dx = at.off;
        intcall(0x21, r, r);
        const size_t count = strlen(c.kept);
        EXPECT_EQ(buffer[1], count);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), count + 1), std::string(c.kept) + "\r");
        // For "dir" the text takes bytes 2 to 4 and the Enter byte 5, so byte 6 must still be the
        // filler.
        EXPECT_EQ(buffer[3 + count], 0xEE) << "nothing beyond the Enter";
    }
}

TEST_F(dos, memory_blocks_allocate_free_and_resize_over_the_chain) {
    // Sizes and segments count paragraphs of 16 bytes, and a one-paragraph header stands before
    // each block. The header after the program is at its PSP plus its size, so the first free
    // block begins one further on.
    const uint16_t first_free = sim::program_psp_segment + sim::program_paragraphs + 1;
    biosregs r = call(0x4800, nullptr, 0x100);
    ASSERT_FALSE(r.carry());
    uint16_t a = r.ax;
    EXPECT_EQ(a, first_free);
    r = call(0x4800, nullptr, 0x200);
    uint16_t b = r.ax;
    EXPECT_EQ(b, a + 0x101);
    // The header is the paragraph just below the block, and the word at its offset 1 names the
    // owner.
    EXPECT_EQ(peek16({1, uint16_t(b - 1)}), sim::program_psp_segment) << "owned by the current PSP";

    // No block can be this large, so the call fails with 8 and reports the largest free size in
    // BX. This is how a program asks how much memory is left.
    r = call(0x4800, nullptr, 0xFFFF);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 8);
    uint16_t largest = r.bx;
    EXPECT_EQ(largest, sim::memory_top_segment - (b + 0x200) - 1);

    // Free a, then a block of a's size comes back at a's place.
    biosregs f;
    initregs(f);
    f.ah = 0x49;
    f.es = a;
    intcall(0x21, f, f);
    EXPECT_FALSE(f.carry());
    // 80h paragraphs fit the 100h hole at a, which is taken before the large free block at the
    // end.
    EXPECT_EQ(call(0x4800, nullptr, 0x80).ax, a);

    // Resize b: shrink, then grow beyond what is free.
    f.ah = 0x4A;
    f.es = b;
    f.bx = 0x10;
    intcall(0x21, f, f);
    EXPECT_FALSE(f.carry());
    // ES still holds b from the call before, while AH and BX are loaded anew.
    f.ah = 0x4A;
    f.bx = 0xFFFF;
    intcall(0x21, f, f);
    EXPECT_TRUE(f.carry());
    EXPECT_EQ(f.ax, 8);
    // No paragraph is taken off for a header here: if b grew to the top of memory, it would
    // swallow the header of the free block behind it.
    EXPECT_EQ(f.bx, sim::memory_top_segment - b) << "all that follows b is free";

    // A segment that is no block.
    f.ah = 0x49;
    f.es = 0x5000;
    intcall(0x21, f, f);
    EXPECT_TRUE(f.carry());
    EXPECT_EQ(f.ax, 9);

    // The chain from the list of lists walks to the end of memory.
    r = call(0x5200);
    // The segment of the first header is stored in the word just below the address that 52h
    // returns.
    uint16_t segment = peek16({uint16_t(r.bx - 2), r.es});
    int blocks = 0;
    // 'M' marks a header with another one after it and 'Z' the last. The next header lies one
    // paragraph past the block: a header at 1000h with size 10h leads to 1011h.
    while (peek8({0, segment}) == 'M') {
        segment = uint16_t(segment + peek16({3, segment}) + 1);
        ASSERT_LT(++blocks, 20);
    }
    EXPECT_EQ(peek8({0, segment}), 'Z');
    EXPECT_EQ(segment + peek16({3, segment}) + 1, sim::memory_top_segment);
}

TEST_F(dos, memory_calls_fail_on_a_broken_chain) {
    // Overwrites the letter of the header that follows the program's block. Being neither 'M' nor
    // 'Z', it makes the chain unreadable, and DOS answers with 7.
    poke8({0, sim::program_psp_segment + sim::program_paragraphs}, 'X');
    biosregs r = call(0x4800, nullptr, 0x10);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 7);
}

TEST_F(dos, terminate_exec_and_return_code) {
    try {
        // The simulator ends a program by throwing, so the test goes on in the handler. AL is the
        // exit code, here 3.
        call(0x4C03);
        FAIL() << "4Ch returned";
    } catch (const sim::program_ended& e) {
        EXPECT_EQ(e.code, 3);
        EXPECT_FALSE(e.resident);
    }
    try {
        biosregs r;
        initregs(r);
        r.ax = 0x3100;
        // DX is the number of paragraphs to keep, which afterwards shows up as the size in the
        // program's memory header.
        r.dx = 0x0400;
        intcall(0x21, r, r);
        FAIL() << "31h returned";
    } catch (const sim::program_ended& e) {
        EXPECT_EQ(e.code, 0);
        EXPECT_TRUE(e.resident);
    }
    EXPECT_EQ(peek16({3, sim::program_psp_segment - 1}), 0x0400) << "the resident part is kept";

    // A command tail is a length byte, the text and an Enter that the length leaves out.
    uint8_t tail[] = {1, ' ', '\r'};
    far_ptr t = to_far(tail);
    // The exec parameter block begins with the environment segment, where 0 means the parent's,
    // followed by the far pointer to the tail. The remaining words are the two FCB pointers.
    uint16_t parameters[7] = {0, t.off, t.seg, 0, 0, 0, 0};
    far_ptr p = to_far(parameters);
    biosregs r;
    initregs(r);
    r.ax = 0x4B00;
    r.es = p.seg;
    r.bx = p.off;
    const char program[] = "qxdedit.exe";
    far_ptr n = to_far(program);
    r.ds = n.seg;
    r.dx = n.off;
    intcall(0x21, r, r);
    EXPECT_FALSE(r.carry());
    // The simulator records the program and its tail, and the test checks that record.
    ASSERT_EQ(pc().exec_calls().size(), 1u);
    EXPECT_EQ(pc().exec_calls()[0].program, "qxdedit.exe");
    EXPECT_EQ(pc().exec_calls()[0].tail, " ");
    EXPECT_EQ(call(0x4D00).ax, 0);
    EXPECT_NE(call(0x2F00).es, sim::program_psp_segment) << "exec leaves the DTA in the child's PSP";
}

TEST_F(dos, informational_calls) {
    biosregs r = call(0x3000);
    EXPECT_EQ(r.al, 5);
    EXPECT_EQ(r.ah, 0);
    EXPECT_EQ(call(0x1900).al, 2);
    // call() loads no DX without a name, so the drive asked for is whatever initregs leaves in DL.
    call(0x0E00, nullptr, 0, 0);
    EXPECT_EQ(call(0x1900).al, 2) << "C: is the only drive";

    r = call(0x3400);
    EXPECT_EQ(peek8({r.bx, r.es}), 0);
    // The address from 34h stays good: the changed flag is read through the same pointer.
    pc().set_in_dos(1);
    EXPECT_EQ(peek8({r.bx, r.es}), 1);

    biosregs b;
    initregs(b);
    b.ax = 0x3301;
    b.dl = 1;
    intcall(0x21, b, b);
    b.ax = 0x3300;
    // DL is cleared first, so the 1 read back must come from DOS and not from the set call.
    b.dl = 0;
    intcall(0x21, b, b);
    EXPECT_EQ(b.dl, 1);

    far_ptr handler = pc().install_code([](biosregs&) {});
    biosregs v;
    initregs(v);
    v.ax = 0x2560;
    v.ds = handler.seg;
    v.dx = handler.off;
    intcall(0x21, v, v);
    EXPECT_EQ(get_vector(0x60), handler);
    // 25h takes the handler in DS:DX, while 35h returns it in ES:BX.
    r = call(0x3560);
    EXPECT_EQ((far_ptr{r.bx, r.es}), handler);

    EXPECT_EQ(call(0x6200).bx, psp_segment());
    call(0x5000, nullptr, 0x2345);
    EXPECT_EQ(call(0x5100).bx, 0x2345);
    EXPECT_EQ(peek16({0x2C, psp_segment()}), environment_segment());
    EXPECT_EQ(peek8({0, environment_segment()}), 'C');

    // 18.2 ticks a second: one hour and a bit.
    pc().advance_ticks(65544);
    // The timer runs at 1193182 / 65536 ticks a second, so an hour is about 65543.3 ticks and
    // 65544 is the first tick past it. With a flat 18.2 the result would be 3601 seconds and DH
    // would be 1.
    r = call(0x2C00);
    EXPECT_EQ(r.ch, 1);
    EXPECT_EQ(r.cl, 0);
    EXPECT_EQ(r.dh, 0);

    // The simulator throws for this function and does not return a made-up result.
    EXPECT_THROW(call(0x0100), std::runtime_error);
}

}  // namespace
