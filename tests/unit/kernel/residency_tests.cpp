// Unloading on the simulated PC: refused while a later handler sits on one
// of our vectors, and complete (vectors, magic, memory) when it may go.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/image.h"
#include "tests/unit/kernel/resident_fixture.h"
#include "vellimar/kernel/dos_services.h"

namespace {

using platform::sim::pc;

std::array<platform::far_ptr, 256> vector_table() {
    std::array<platform::far_ptr, 256> table;
    for (int n = 0; n < 256; ++n) table[n] = pc().vector(uint8_t(n));
    return table;
}

uint16_t psp_block_owner() { return platform::peek16({1, uint16_t(platform::psp_segment() - 1)}); }

constexpr uint16_t hot_keys[] = {0x0614, 0};
uint16_t ignore_hot_key(uint16_t) { return 0; }

class UnloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        kernel_test::start_kernel();
        before = vector_table();
        while_waiting = nullptr;
        // A reader waits for a key in the key hook's polls of the BIOS or in
        // the BIOS's own wait: time passes there.
        kernel_test::spy_on_vector(0x16, [](platform::biosregs& r) {
            if ((r.ah == 0x01 || r.ah == 0x11) && while_waiting) while_waiting();
        });
        pc().on_idle([] {
            if (while_waiting) while_waiting();
        });
        before = vector_table();
        // The record layout: every hook this copy can have.
        kernel::hook_key_service();
        kernel::install_hot_key_task(hot_keys, ignore_hot_key, kernel::task_pool_bytes, 0x7F);
        kernel::hook_timer();
        kernel::hook_dos_service();
        kernel::hook_dos_idle();
        kernel::write_active_mask(0);
    }
    std::array<platform::far_ptr, 256> before;
    static inline std::function<void()> while_waiting;
};

TEST_F(UnloadTest, AnUnloadGivesEveryVectorBackAndFreesTheCopy) {
    ASSERT_EQ(kernel::can_unload(), 1);
    ASSERT_NE(psp_block_owner(), 0);
    kernel::request_unload();
    EXPECT_EQ(kernel::read_kernel_requests(), kernel::request_unload_bit);
    // DOSBox never calls INT 28h: the next free tick is the idle point.
    pc().advance_ticks(1);
    EXPECT_EQ(vector_table(), before);
    EXPECT_EQ(kernel::read_kernel_requests(), 0);
    EXPECT_EQ(platform::peek16({0x100, platform::psp_segment()}), kernel::dead_magic);
    EXPECT_NE(platform::peek16(kernel::header_field(kernel::header_magic)), kernel::resident_magic);
    EXPECT_EQ(psp_block_owner(), 0);
}

TEST_F(UnloadTest, TheIdleCallUnloadsToo) {
    kernel::request_unload();
    platform::biosregs r;
    platform::initregs(r);
    platform::intcall(0x28, r, r);
    EXPECT_EQ(vector_table(), before);
    EXPECT_EQ(psp_block_owner(), 0);
}

TEST_F(UnloadTest, AnUnloadWaitsWhileAConsoleReadIsInProgress) {
    kernel::request_unload();
    int ticks_during_read = 0;
    // The read waits for its line with ticks going by; the DOS call must
    // return into a copy that is still there.
    while_waiting = [&] {
        if (ticks_during_read == 5) return;
        pc().advance_ticks(1);
        if (pc().vector(0x21) == platform::hook_entry(kernel::hook_slot::dos_service)) ++ticks_during_read;
        if (ticks_during_read == 5) pc().type_text("x\r");
    };
    char line[16];
    platform::far_ptr buffer = platform::to_far(line);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x3F;  // INT 21h AH=3Fh: read from standard input
    r.bx = 0;
    r.cx = sizeof line;
    r.ds = buffer.seg;
    r.dx = buffer.off;
    platform::intcall(0x21, r, r);
    EXPECT_EQ(ticks_during_read, 5);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(std::string(line, 3), "x\r\n");
    pc().advance_ticks(1);
    EXPECT_EQ(vector_table(), before);
}

TEST_F(UnloadTest, AnUnloadRequestedInsideTheKeyHooksPollWaitsUntilTheLoopHasHandedTheReadToTheBios) {
    const platform::far_ptr key_hook = platform::hook_entry(kernel::hook_slot::key_service);
    int moments = 0;
    bool whole_after_the_nested_tick = false;
    bool gone_before_the_key = false;
    while_waiting = [&] {
        switch (++moments) {
        case 1:
            // The request comes inside a poll of the hook's read loop, as the
            // hot key's task ends a recording there, and a tick follows in
            // the same poll: freeing the copy would leave the loop running in
            // freed memory.
            kernel::request_unload();
            pc().advance_ticks(1);
            break;
        case 2:
            // The loop has left; the reader waits in the BIOS.
            whole_after_the_nested_tick = pc().vector(0x16) == key_hook;
            pc().advance_ticks(1);
            break;
        case 3:
            gone_before_the_key = vector_table() == before;
            pc().type_text("k");
            break;
        }
    };
    EXPECT_EQ(kernel_test::read_key(0x00) & 0xFF, 'k');
    EXPECT_TRUE(whole_after_the_nested_tick);
    EXPECT_TRUE(gone_before_the_key) << "the copy is removed while the reader still waits";
    EXPECT_EQ(psp_block_owner(), 0);
}

TEST_F(UnloadTest, ALaterHandlerOnAnyOfOurVectorsKeepsTheCopyWhole) {
    for (uint8_t vector : std::initializer_list<uint8_t>{0x08, 0x09, 0x16, 0x21, 0x28}) {
        SetUp();
        platform::far_ptr ours = pc().vector(vector);
        kernel_test::spy_on_vector(vector, [](platform::biosregs&) {});
        auto hooked = vector_table();
        EXPECT_EQ(kernel::can_unload(), 0) << std::hex << int(vector);
        // Even a request that came before the later handler does not cut it off.
        kernel::request_unload();
        pc().advance_ticks(3);
        platform::biosregs r;
        platform::initregs(r);
        platform::intcall(0x28, r, r);
        EXPECT_EQ(vector_table(), hooked) << std::hex << int(vector);
        EXPECT_NE(pc().vector(vector), ours);
        EXPECT_EQ(platform::peek16(kernel::header_field(kernel::header_magic)), kernel::resident_magic)
            << std::hex << int(vector);
        EXPECT_NE(psp_block_owner(), 0) << std::hex << int(vector);
    }
}

// In conventional memory every layout takes the largest one's room unless
// the playback asks for its own size; the figures follow the link's marks,
// and each operation keeps less than the full image.
TEST(ResidentLayout, ConventionalMemoryIsTheLargestRoomUnlessOwnSizeIsChosen) {
    kernel_test::start_kernel();
    const kernel::resident_part parts[] = {kernel::resident_part::player, kernel::resident_part::debug_player,
                                           kernel::resident_part::player_with_options, kernel::resident_part::recorder};
    uint16_t own[4] = {};
    uint16_t largest = 0;
    kernel::choose_residency(false, true);
    for (int i = 0; i < 4; ++i) {
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, parts[i]);
        const kernel::resident_layout layout = kernel::compute_resident_layout();
        own[i] = layout.paragraphs;
        EXPECT_EQ(layout.conventional_paragraphs, own[i]) << i;
        if (own[i] > largest) largest = own[i];
    }
    // The debug modes keep the most: recording takes the player's place and
    // drops the debug windows, last in the optional part, and the options
    // take the place of all of it but what they share.
    for (int i : {0, 2, 3}) EXPECT_LT(own[i], own[1]) << i;
    for (int i : {2, 3}) EXPECT_LT(own[0], own[i]) << i;
    kernel::choose_residency(false, false);
    for (int i = 0; i < 4; ++i) {
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, parts[i]);
        EXPECT_EQ(kernel::compute_resident_layout().conventional_paragraphs, largest) << i;
    }
}

// The tail's lead goes into code room a layout keeps but does not use, where
// it fits: recording keeps the player's place, wider than the recorder; the
// player's layouts have no such room. Elsewhere it goes behind the data.
TEST(ResidentLayout, TheTailsLeadTakesUnusedCodeRoomWhereItFits) {
    kernel_test::start_kernel();
    kernel::choose_residency(false, true);
    const platform::image_layout image = platform::read_image_layout();
    const struct {
        const char* what;
        kernel::resident_part part;
        uint16_t lead;
        bool in_code;
    } lead_case_table[] = {
        {"recording, a whole mask", kernel::resident_part::recorder, 1024, true},
        {"recording, a lead as wide as the room", kernel::resident_part::recorder,
         uint16_t((image.player_code_end & ~15u) - ((image.recorder_code_end + 15u) & ~15u)), true},
        {"recording, a lead wider than the room", kernel::resident_part::recorder,
         uint16_t((image.player_code_end & ~15u) - ((image.recorder_code_end + 15u) & ~15u) + 2), false},
        {"plain playback", kernel::resident_part::player, 250, false},
        {"a debug mode", kernel::resident_part::debug_player, 250, false},
        {"a playback with options", kernel::resident_part::player_with_options, 250, false},
    };
    for (const auto& c : lead_case_table) {
        SCOPED_TRACE(c.what);
        uint8_t* lead = nullptr;
        uint8_t* rest = nullptr;
        kernel::keep_resident_tail(&lead, &rest, {c.lead, 4000}, {c.lead, 4000});
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, c.part);
        const kernel::resident_layout layout = kernel::compute_resident_layout();
        const uint16_t data_end = uint16_t(layout.data_start + layout.moved_data);
        EXPECT_EQ(layout.lead_bytes, c.lead);
        EXPECT_EQ(layout.tail_bytes, 4000);
        if (c.in_code) {
            // As a code offset: behind the recorder, inside the place it shares with the player.
            const uint32_t at = uint32_t(layout.lead_start) + layout.kept_code - layout.data_start;
            EXPECT_GE(at, image.recorder_code_end);
            EXPECT_LE(at + c.lead, image.player_code_end);
            EXPECT_EQ(layout.tail_start, data_end);
        } else {
            EXPECT_EQ(layout.lead_start, data_end);
            EXPECT_EQ(layout.tail_start, data_end + c.lead);
        }
        const uint16_t behind_data = uint16_t(c.in_code ? 4000 : c.lead + 4000);
        EXPECT_EQ(layout.paragraphs, 0x10 + layout.kept_code / 16 + layout.moved_data / 16 + (behind_data + 15) / 16);
    }
    kernel::keep_resident_tail(nullptr, nullptr, {0, 0}, {0, 0});
}

// The PSP a copy loaded high takes with it: DOS's handle table pointer
// moves with the table when it pointed into the PSP, else it stays; the
// block owns itself under the program's name.
TEST(MakeProcessOf, TheUpperBlockGetsTheProgramsPspHandlesAndName) {
    const struct {
        const char* what;
        bool table_in_psp;
    } process_case_table[] = {{"handle table in the PSP", true}, {"handle table elsewhere", false}};
    for (const auto& c : process_case_table) {
        SCOPED_TRACE(c.what);
        kernel_test::start_kernel();
        pc().offer_upper_memory(0x1000);
        const uint16_t psp = platform::psp_segment();
        const uint16_t block = kernel::allocate_upper_block(0x0800);
        ASSERT_NE(block, 0);
        const uint32_t elsewhere = 0x20000040;
        platform::poke32({0x34, psp}, c.table_in_psp ? (uint32_t(psp) << 16 | 0x18) : elsewhere);
        for (uint16_t i = 0; i < 20; ++i) platform::poke8({uint16_t(0x18 + i), psp}, uint8_t(i < 6 ? i : 0xFF));
        kernel::make_process_of(block, psp);
        for (uint16_t at = 0; at < 0x100; ++at) {
            if (at >= 0x34 && at < 0x38) continue;
            if (at >= 0x2C && at < 0x2E) continue;
            if (at >= 0x7D && at < 0x80) continue;
            ASSERT_EQ(platform::peek8({at, block}), platform::peek8({at, psp})) << "PSP byte " << at;
        }
        EXPECT_EQ(platform::peek32({0x34, block}), c.table_in_psp ? (uint32_t(block) << 16 | 0x18) : elsewhere);
        EXPECT_EQ(platform::peek16({0x2C, block}), 0);
        // MOV AL,3 / IRET, which the break vectors reach while a task runs.
        EXPECT_EQ(platform::peek8({0x7D, block}), 0xB0);
        EXPECT_EQ(platform::peek8({0x7F, block}), 0xCF);
        kernel::swap_break_vectors();
        EXPECT_EQ(pc().vector(0x24), (platform::far_ptr{0x7D, block}));
        EXPECT_EQ(pc().vector(0x23), (platform::far_ptr{0x7F, block}));
        kernel::swap_break_vectors();
        const uint16_t header = uint16_t(block - 1);
        EXPECT_EQ(platform::peek16({1, header}), block);
        char name[9] = {};
        for (uint16_t i = 0; i < 8; ++i) name[i] = char(platform::peek8({uint16_t(8 + i), header}));
        EXPECT_STREQ(name, "PROGRAM");
    }
}

}  // namespace
