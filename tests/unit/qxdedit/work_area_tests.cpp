// The work area's reads and writes of script files: slots, merges, byte-exact saves and every refusal.
#include "qxdedit/work_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/sim/machine.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;
namespace fs = std::filesystem;

namespace {

using records = std::vector<script::script_record>;
using bytes = std::vector<uint8_t>;

// The tests write script files to the host directory behind the simulated DOS drive, call the work
// area's read, merge and write routines, and compare the slots, the header and the resulting file
// bytes. The work area and the open script are shared globals, so the cases refill the slots
// before acting. A save takes its name from bind_script, which therefore has to be called before
// write_work_area. Refusals are checked from both sides: the result code, and that the old lines
// or the old file survived.
class work_area_test : public editor_fixture {
protected:
    // The non-empty slots from slot 0 up to the first empty one.
    records lines() {
        records out;
        // The index is tested before the slot, because a full work area has no empty slot to stop
        // at.
        for (uint16_t i = 0; i < slot_count && !is_empty(work_area.slots[i]); ++i) out.push_back(work_area.slots[i]);
        return out;
    }
    // The sizes are compared first, which keeps b[i] in range in the loop.
    static bool same(const records& a, const records& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(a[i].bytes, b[i].bytes, 8) != 0) return false;
        return true;
    }
    // Clearing first removes records of an earlier case that would otherwise remain behind a
    // shorter list. The list may not be longer than the slot array.
    void fill_lines(const records& rs) {
        clear_work_area();
        for (size_t i = 0; i < rs.size(); ++i) work_area.slots[i] = rs[i];
    }
};

// The letters repeat after 26 records, so neighbours differ and a record lost or moved by one
// place shows up in a comparison.
records many(size_t n) {
    records rs;
    for (size_t i = 0; i < n; ++i) rs.push_back(key(key_of(char('a' + i % 26))));
    return rs;
}

TEST_F(work_area_test, open_fills_the_slots_from_the_file_or_refuses_it_whole) {
    const records abc = typed("abc");
    bytes cut_in_record = script_bytes("cut", 1, abc, false);
    // Without the end record the file ends in c, which keeps 5 of its 8 bytes. Two whole records
    // remain, so a and b are expected.
    cut_in_record.resize(cut_in_record.size() - 3);
    bytes after_end = script_bytes("after", 1, abc);
    const auto extra = key(key_of('z'));
    after_end.insert(after_end.end(), extra.bytes, extra.bytes + 8);
    // At 400 bytes this is longer than the 256-byte header and holds 18 whole records' worth of
    // data, so its length alone does not give it away.
    bytes text_file(400, 'x');
    bytes unknown_kind = script_bytes("odd", 1, {key(key_of('a'))});
    // Byte 264 is the kind of the second record, here the end record. The valid a before it must
    // not reach the slots either.
    unknown_kind[256 + 8] = 'Q';
    records with_gap = abc;
    // The empty record goes between a and b. lines() stops there, so the table expects only a, and
    // b is looked for separately after the loop.
    with_gap.insert(with_gap.begin() + 1, script::script_record{});
    struct {
        const char* what;
        bytes file;
        file_result result;
        records expected;  // the lines read; for a refusal, the old lines stay
    } cases[] = {
        {"three records and the end", script_bytes("demo", 1, abc), file_result::ok, abc},
        {"no end record", script_bytes("demo", 1, abc, false), file_result::ok, abc},
        {"revision 0 of a new script", script_bytes("demo", 0, abc), file_result::ok, abc},
        {"records after the end are not read", after_end, file_result::ok, abc},
        {"a zero kind is an empty slot", script_bytes("gap", 1, with_gap), file_result::ok, {abc[0]}},
        {"ends inside a record", cut_in_record, file_result::cut_short, typed("ab")},
        {"shorter than its header", bytes(100, 'h'), file_result::not_a_script, typed("old")},
        {"one byte", bytes(1, 'K'), file_result::not_a_script, typed("old")},
        {"a header but one byte", bytes(255, 0), file_result::not_a_script, typed("old")},
        {"2048 records fill the work area", script_bytes("full", 1, many(2048)), file_result::ok, many(2048)},
        {"a text file", text_file, file_result::not_a_script, typed("old")},
        {"an unknown record kind", unknown_kind, file_result::not_a_script, typed("old")},
        {"revision 2", script_bytes("new", 2, abc), file_result::bad_revision, typed("old")},
        {"2049 records", script_bytes("long", 1, many(2049)), file_result::too_many_records, typed("old")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill_lines(typed("old"));
        // A zeroed header lets the check below tell a header that was taken from one that was left
        // alone.
        work_area.header = {};
        // The file is stored in capitals and opened in mixed case, as DOS names ignore case.
        write_host("S.QXD", c.file);
        EXPECT_EQ(read_script("S.qxd"), c.result);
        EXPECT_TRUE(same(lines(), c.expected)) << lines().size() << " lines";
        // A file that ends inside a record still counts as read: its header and its whole records
        // are kept. The other failures keep the old header and lines.
        const bool taken = c.result == file_result::ok || c.result == file_result::cut_short;
        EXPECT_EQ(work_area.header.bytes[0], taken ? c.file[0] : 0);
        EXPECT_EQ(read_host("S.QXD"), c.file) << "the file itself is never changed by reading";
    }
    // The gap's record after the empty slot is kept in its slot.
    write_host("S.QXD", script_bytes("gap", 1, with_gap));
    read_script("S.qxd");
    EXPECT_EQ(work_area.slots[2].bytes[3], 'b');
}

TEST_F(work_area_test, open_of_a_missing_name_creates_it_and_keeps_the_header) {
    script::init_header(work_area.header, "kept");
    fill_lines(typed("old"));
    EXPECT_EQ(read_script("fresh.qxd"), file_result::ok);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(work_area.header.bytes[0], 'k');
    EXPECT_TRUE(fs::exists(root() / "FRESH.QXD"));
    // Creating the name writes no header and no end record, so the file stays at zero bytes.
    EXPECT_EQ(read_host("FRESH.QXD").size(), 0u);
}

TEST_F(work_area_test, names_that_are_no_files_are_refused_by_open_merge_and_save) {
    fs::create_directory(root() / "FOLDER.QXD");
    // DOS treats NUL and CON as devices whatever extension follows, so these names must not be
    // opened as files. The directory exists but cannot be opened as one.
    struct {
        const char* name;
        file_result result;
    } cases[] = {{"FOLDER.qxd", file_result::cannot_open},
                 {"NUL.qxd", file_result::is_device},
                 {"CON.qxd", file_result::is_device}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_lines(typed("old"));
        EXPECT_EQ(read_script(c.name), c.result);
        EXPECT_EQ(merge_script(c.name), c.result);
        // One check after both calls is enough, since neither refusal may touch the lines.
        EXPECT_TRUE(same(lines(), typed("old")));
        bind_script(c.name);
        EXPECT_EQ(write_work_area(), c.result);
    }
}

TEST_F(work_area_test, merge_appends_at_the_first_free_line_and_ignores_the_merged_header) {
    write_host("M.QXD", script_bytes("merged header", 1, typed("xyz")));
    script::init_header(work_area.header, "mine");
    // The file holds x, y and z. With 2046 lines in place, x and y take the last two slots and z
    // does not fit, so the result is work_area_full but the two stay.
    struct {
        const char* what;
        records before;
        uint16_t first_new;  // the slot the merged records start at
        file_result result;
    } cases[] = {
        {"after ten lines", many(10), 10, file_result::ok},
        {"into an empty work area", {}, 0, file_result::ok},
        {"when two slots are left", many(2046), 2046, file_result::work_area_full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill_lines(c.before);
        EXPECT_EQ(merge_script("m.qxd"), c.result);
        for (uint16_t i = 0; i < 3 && c.first_new + i < slot_count; ++i)
            EXPECT_EQ(work_area.slots[c.first_new + i].bytes[3], "xyz"[i]);
        // The counts are 10 + 3 = 13, 0 + 3 = 3, and 2046 + 3 = 2049 capped at the 2048 slots.
        EXPECT_EQ(lines().size(), std::min<size_t>(c.first_new + 3, slot_count));
        EXPECT_EQ(work_area.header.bytes[0], 'm');
        // A merge brings in records only; it does not make the merged file the open script.
        EXPECT_EQ(open_script.is_open, 0);
    }
    // Records after a gap are not overwritten: the merge goes behind them.
    fill_lines(typed("ab"));
    // Slots 2 to 4 are empty, yet the merge starts at slot 6, behind the last used slot. The gap
    // is neither filled nor closed.
    work_area.slots[5] = key(key_of('f'));
    merge_script("m.qxd");
    EXPECT_EQ(work_area.slots[5].bytes[3], 'f');
    EXPECT_EQ(work_area.slots[6].bytes[3], 'x');
    EXPECT_EQ(work_area.slots[8].bytes[3], 'z');
    EXPECT_TRUE(is_empty(work_area.slots[2]));
}

TEST_F(work_area_test, saving_an_unchanged_script_gives_back_its_bytes) {
    records mixed = typed("hello");
    // Several record kinds go through the round trip, not just keys. The delay of 70000 does not
    // fit in 16 bits, and the last key has a zero character byte.
    mixed.push_back(script::make_screen_record(80, 4096, 3, 4, 18));
    mixed.push_back(script::make_palette_record(7));
    mixed.push_back(script::make_delay_record(70000));
    mixed.push_back(script::make_reset_record(9));
    mixed.push_back(key(0x3B00, 0x42));
    const bytes file = script_bytes("A recorded test, description and all", 1, mixed);
    write_host("REC.QXD", file);
    ASSERT_EQ(read_script("rec.qxd"), file_result::ok);
    bind_script("rec.qxd");
    EXPECT_EQ(write_work_area(), file_result::ok);
    // Equality covers the header too, so the description read from the file has to be written back
    // as it was.
    EXPECT_EQ(read_host("REC.QXD"), file);
    // The save's temporary file must be gone once the script has been written.
    EXPECT_FALSE(fs::exists(root() / "REC.$$$"));
}

TEST_F(work_area_test, a_save_writes_the_non_empty_slots_in_order_and_one_end_record) {
    bind_script("out.qxd");
    clear_work_area();
    EXPECT_EQ(write_work_area(), file_result::ok);
    // An empty work area still gives a complete script: 256 bytes of header and one 8-byte end
    // record, which starts at byte 256.
    EXPECT_EQ(read_host("OUT.QXD").size(), 264u);
    EXPECT_EQ(read_host("OUT.QXD")[256], 'Z');

    work_area.slots[0] = key(key_of('a'));
    work_area.slots[1] = key(key_of('b'));
    work_area.slots[5] = key(key_of('f'));
    EXPECT_EQ(write_work_area(), file_result::ok);
    // No header was set in this test, so zeros are expected there. Slots 2 to 4 are skipped, and f
    // follows b directly in the file.
    bytes expected(256, 0);
    for (const auto& r : typed("abf")) expected.insert(expected.end(), r.bytes, r.bytes + 8);
    expected.insert(expected.end(), {'Z', 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(read_host("OUT.QXD"), expected);
    // Clearing first makes sure the lines compared below come from the file and not from the slots
    // that were saved.
    clear_work_area();
    ASSERT_EQ(read_script("out.qxd"), file_result::ok);
    EXPECT_TRUE(same(lines(), typed("abf")));
}

TEST_F(work_area_test, a_save_keeps_the_old_files_attributes) {
    write_host("H.QXD", script_bytes("hidden", 1, typed("a")));
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x4301;  // INT 21h AX=4301h: hidden and archive
    r.cx = 0x22;
    // DOS takes the name as a far pointer in DS:DX and reports failure in the carry flag, which is
    // checked before the test relies on the attributes.
    const platform::far_ptr name = platform::to_far("H.QXD");
    r.ds = name.seg;
    r.dx = name.off;
    platform::intcall(0x21, r, r);
    ASSERT_FALSE(r.carry());
    ASSERT_EQ(read_script("h.qxd"), file_result::ok);
    bind_script("h.qxd");
    work_area.slots[1] = key(key_of('b'));
    EXPECT_EQ(write_work_area(), file_result::ok);
    // The contents are compared as well, so the attributes are known to have survived a save that
    // really changed the file.
    EXPECT_EQ(read_host("H.QXD"), script_bytes("hidden", 1, typed("ab")));
    EXPECT_EQ(files::get_file_attributes("H.QXD"), 0x22);
}

TEST_F(work_area_test, a_failed_save_leaves_the_old_file_as_it_was) {
    const bytes old = script_bytes("good", 1, typed("good"));
    // A thousand lines need 256 + 8000 + 8 = 8264 bytes, more than twice the 4000 that the
    // full-disk cases leave free.
    fill_lines(many(1000));
    bind_script("s.qxd");

    write_host("S.QXD", old);
    fs::permissions(root() / "S.QXD", fs::perms::owner_read);
    EXPECT_EQ(write_work_area(), file_result::read_only);
    EXPECT_EQ(read_host("S.QXD"), old);
    // Write permission is given back so that the next saves fail for lack of space and not because
    // the file is read-only.
    fs::permissions(root() / "S.QXD", fs::perms::owner_read | fs::perms::owner_write);

    // A full disk that says so with a short count, and one that counts
    // every byte as written and loses them, as DOSBox's drives do.
    for (const bool reported_whole : {false, true}) {
        SCOPED_TRACE(reported_whole ? "lost writes reported whole" : "a short count");
        platform::sim::pc().set_disk_space(4000);
        // When lost writes are counted as whole, the count returned by the write shows nothing
        // wrong, so the save has to notice the loss in another way.
        platform::sim::pc().set_lost_writes_reported_whole(reported_whole);
        EXPECT_EQ(write_work_area(), file_result::disk_full);
        EXPECT_EQ(read_host("S.QXD"), old);
        // The unfinished temporary file is deleted as well, so it does not hold on to space on the
        // full disk.
        EXPECT_FALSE(fs::exists(root() / "S.$$$"));
        EXPECT_TRUE(same(lines(), many(1000))) << "the work area is kept for another try";
    }
}

}  // namespace
