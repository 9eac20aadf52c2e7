// The entry stubs' call filters on the simulated PC, applied as the real
// stubs apply them: a call kept out goes to the previous handler as it came
// and never reaches the stub's handler.
#include <gtest/gtest.h>

#include "platform/bios_data_area.h"
#include "platform/interrupts.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;

namespace {

// Each row hooks a spare vector with an entry stub, puts a recording handler behind it and issues
// one call. The filter decides whether the stub's own handler runs; the recording handler must get
// the call once in either case, with AX unchanged. A second test enters a return trap by a far
// call and expects its handler to run although the filter admits nothing.
constexpr uint8_t test_vector = 0x60;
constexpr hook_id stub = vector_stub(0);

// Shared by both tests, since the handlers capture nothing. It has to be cleared right before the
// call that is counted.
int handled = 0;
// Chaining passes the call on, so the previous handler sees it even when this one ran.
hook_action count_and_chain(interrupt_frame&) {
    ++handled;
    return hook_action::chain;
}

struct filter_case {
    call_filter filter;
    uint8_t ah;
    bool reaches_handler;
    bool key_waits = false;
};

// Mask EEh ignores bits 0 and 4, so 00h, 01h, 10h and 11h all match value 00h. The last member
// makes the status calls among them depend on a waiting key.
constexpr call_filter key_calls{0xEE, 0x00, true};

TEST(call_filter, lets_in_the_functions_it_names_and_passes_the_rest_on_untouched) {
    // A call matches when AH under the mask equals the value: 11h & EEh is 00h and gets in, 12h &
    // EEh is 02h and does not. With EFh bit 0 counts as well, which shuts out 01h but still admits
    // 10h.
    const filter_case cases[] = {
        {every_call, 0x19, true},
        {every_call, 0xFF, true},
        {no_call, 0x00, false},
        {no_call, 0x01, false},
        {function_call(0x3F), 0x3F, true},
        {function_call(0x3F), 0x19, false},
        {function_call(0x3F), 0xBF, false},
        {{0xEE, 0x00}, 0x00, true},
        {{0xEE, 0x00}, 0x11, true},
        {{0xEE, 0x00}, 0x02, false},
        {{0xEE, 0x00}, 0x12, false},
        {{0xEF, 0x00}, 0x01, false},
        {{0xEF, 0x00}, 0x10, true},
        // A status call while no key waits passes; a read never does.
        {key_calls, 0x01, false},
        {key_calls, 0x11, false},
        {key_calls, 0x01, true, true},
        {key_calls, 0x11, true, true},
        {key_calls, 0x00, true},
        {key_calls, 0x10, true},
        {key_calls, 0x02, false, true},
        {{0x00, 0x00, true}, 0x03, true, true},
        {{0x00, 0x00, true}, 0x03, false},
    };
    for (const filter_case& c : cases) {
        pc().reset();
        uint16_t previous_saw = 0;
        int previous_calls = 0;
        const far_ptr previous = pc().install_code([&](biosregs& r) {
            previous_saw = r.ax;
            ++previous_calls;
        });
        pc().set_vector(test_vector, hook_entry(stub));
        // The slot has the layout of an interrupt vector, offset in the low word and segment in
        // the high word.
        poke32(chain_slot(stub), uint32_t(previous.seg) << 16 | previous.off);
        set_interrupt_handler(stub, count_and_chain);
        set_call_filter(stub, c.filter);
        handled = 0;
        // A word in the BIOS keyboard buffer: the tail one entry past the head.
        const uint16_t head = peek16(bios_data::keyboard_head);
        // Entries are words, so a tail 2 bytes past the head means one key, and equal pointers
        // mean none.
        poke16(bios_data::keyboard_tail, uint16_t(c.key_waits ? head + 2 : head));

        biosregs r;
        initregs(r);
        r.ah = c.ah;
        // A marker in AL, so that AH 19h must arrive as 195Ah.
        r.al = 0x5A;
        intcall(test_vector, r, r);
        SCOPED_TRACE(testing::Message() << "mask " << int(c.filter.function_mask) << " value "
                                        << int(c.filter.function_value) << " AH " << int(c.ah)
                                        << (c.key_waits ? " with a key" : ""));
        EXPECT_EQ(handled, c.reaches_handler ? 1 : 0);
        // Zero would mean a lost call, and two would mean that it was passed on twice.
        EXPECT_EQ(previous_calls, 1);
        EXPECT_EQ(previous_saw, uint16_t(c.ah << 8 | 0x5A));
    }
    // Leaves the stub without a handler for tests that run later.
    set_interrupt_handler(stub, nullptr);
}

TEST(call_filter, leaves_the_return_traps_alone) {
    pc().reset();
    const hook_id trap = trap_stub(0);
    const far_ptr entry = hook_entry(trap);
    const far_ptr to = pc().install_code([](biosregs&) {});
    poke32(chain_slot(trap), uint32_t(to.seg) << 16 | to.off);
    set_interrupt_handler(trap, [](interrupt_frame&) {
        ++handled;
        // The trap answers with a return and not with a chain, so it ends the far call itself.
        return hook_action::return_from_interrupt;
    });
    // In the table above no_call keeps AH 00h and 01h from the handler; here the handler must run
    // all the same.
    set_call_filter(trap, no_call);
    handled = 0;
    biosregs r;
    initregs(r);
    pc().call_far(entry, r);
    EXPECT_EQ(handled, 1);
    set_interrupt_handler(trap, nullptr);
}

}  // namespace
