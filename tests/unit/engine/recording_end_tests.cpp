// The end of a recording on the simulated PC with the record layout's five
// hooks: the copy removes itself while the reader it was recording waits on,
// as DOSBox's shell waits at its prompt.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/engine/recorder_fixture.h"
#include "tests/unit/kernel/resident_fixture.h"
#include "vellimar/engine/hot_key_task.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"

namespace {

using namespace engine_test;
using platform::sim::pc;

std::vector<platform::far_ptr> vector_table() {
    std::vector<platform::far_ptr> table;
    for (int n = 0; n < 256; ++n) table.push_back(pc().vector(uint8_t(n)));
    return table;
}

uint16_t psp_block_owner() { return platform::peek16({1, uint16_t(platform::psp_segment() - 1)}); }

class recording_end : public recorder_fixture {
protected:
    void SetUp() override {
        recorder_fixture::SetUp();
        start_kernel_for_recording();
        // The BIOS below the hooks: a status poll and a blocking read's wait
        // are moments in which the popup's key or the next tick comes in.
        kernel_test::spy_on_vector(0x16, [this](platform::biosregs& r) {
            if (r.ah == 0x01 || r.ah == 0x11) moment();
        });
        pc().on_idle([this] { moment(); });
        before = vector_table();
        // As the main routine and go_resident hook them while recording.
        kernel::install_key_task(engine::record_key, kernel::task_pool_bytes, kernel::key_refusal);
        kernel::install_hot_key_task(hot_keys, engine::hot_key_body, kernel::task_pool_bytes, 0x7F);
        kernel::hook_dos_service();
        kernel::hook_dos_idle();
        kernel::hook_timer();
        kernel::recording_on();
        kernel::write_active_mask(0);
    }

    // The popup's key while it waits for one, else a tick.
    void moment() {
        if (ticks > 100) throw std::runtime_error("the reader polls on and never takes its key");
        if (!engine::popup_active)
            time_passes();
        else if (bios_buffer_empty())
            pc().type_char(popup_key);
    }

    static bool bios_buffer_empty() {
        return platform::peek16(platform::bios_data::keyboard_head) ==
               platform::peek16(platform::bios_data::keyboard_tail);
    }

    // One tick; the hot key at the third, Enter for the reader at the
    // thirtieth. Notes the first tick after which the copy was gone.
    void time_passes() {
        pc().advance_ticks(1);
        ++ticks;
        if (gone_after == 0 && pc().vector(0x16) != platform::hook_entry(kernel::hook_slot::key_service))
            gone_after = ticks;
        if (ticks == 3)
            for (uint8_t scan : std::initializer_list<uint8_t>{0x1D, 0x2A, 0x14, 0x94, 0xAA, 0x9D})
                pc().press_scan(scan);  // Ctrl+LShift+T
        if (ticks == 30) pc().type_char('\r');
    }

    uint16_t reader_reads(uint8_t function) {
        platform::biosregs r;
        platform::initregs(r);
        r.ah = function;
        platform::intcall(0x16, r, r);
        return r.ax;
    }

    static constexpr uint16_t hot_keys[] = {0x0614, 0};
    std::vector<platform::far_ptr> before;
    char popup_key = 'e';
    int ticks = 0;
    int gone_after = 0;
};

TEST_F(recording_end, every_end_of_a_recording_removes_the_copy_while_its_reader_waits_on) {
    struct end_case {
        const char* what;
        uint8_t function;  // the reader's INT 16h read
        char popup_key;
        std::string kinds;
    };
    const end_case end_case_table[] = {
        // DOSBox's shell reads its command line through the console device,
        // which waits in INT 16h AH=10h, and never calls INT 21h or INT 28h.
        {"Exit Recording at DOSBox's prompt", 0x10, 'e', "Z"},
        {"Warm Boot at DOSBox's prompt", 0x10, 'w', "RZ"},
        {"Exit Recording while a program reads the BIOS", 0x00, 'e', "Z"},
    };
    for (const end_case& c : end_case_table) {
        SCOPED_TRACE(c.what);
        if (&c != end_case_table) {
            // A machine started afresh for each case.
            TearDown();
            SetUp();
        }
        popup_key = c.popup_key;
        ticks = gone_after = 0;
        ASSERT_NE(psp_block_owner(), 0);
        EXPECT_EQ(reader_reads(c.function), 0x1C0D) << "Enter reaches the reader";
        EXPECT_TRUE(engine::recording_ended());
        EXPECT_EQ(kinds(records()), c.kinds);
        ASSERT_NE(gone_after, 0) << "the copy was still resident when the reader had its key";
        EXPECT_LE(gone_after, 5) << "removed at the first free tick after the popup";
        EXPECT_TRUE(vector_table() == before);
        EXPECT_EQ(psp_block_owner(), 0);
        EXPECT_EQ(platform::peek16({0x100, platform::psp_segment()}), kernel::dead_magic);
    }
}

}  // namespace
