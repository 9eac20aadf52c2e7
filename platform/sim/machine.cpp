// The machine core: memory image, alias segments, code at far addresses,
// INT dispatch, ports, the interrupt flag and reset.
#include "platform/sim/machine.h"

#include <cstdio>
#include <stdexcept>

#include "platform/bios_data_area.h"
#include "platform/ports.h"
#include "platform/sim/dos_state.h"

namespace platform::sim {
namespace {

// The image reaches FFFF:FFFF, as with the A20 line on, so that no far
// address of any segment can fall outside it.
constexpr uint32_t image_bytes = 0x110000;
// Slots start here and lie 16 bytes apart, so install_code() hands out F000:1000, then F000:1010,
// up to F000:FFF0.
constexpr uint16_t first_code_offset = 0x1000;

std::string format_far(far_ptr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.seg, p.off);
    return text;
}

}  // namespace

machine::machine() { reset(); }
// Defined here rather than in the header because destroying the unique_ptr to dos_state needs the
// complete type.
machine::~machine() = default;

// Built on the first call and shared by the whole process, so whatever one test leaves behind
// stays until reset() is called.
machine& pc() {
    static machine the_machine;
    return the_machine;
}

void machine::reset(const std::filesystem::path& dos_root) {
    memory_.assign(image_bytes, 0);
    code_.clear();
    next_code_offset_ = first_code_offset;
    // Far addresses that alias_of() gave out before a reset no longer map to their objects; take
    // them again afterwards.
    alias_bases_.clear();
    ports_.fill(0);
    interrupts_enabled_ = true;
    pending_tick_ = false;
    pending_scans_.clear();
    keyboard_latch_ = 0;
    idle_ = nullptr;
    pit_control_ = 0;
    pit_divisor_ = 0;
    pit_low_byte_next_ = true;
    speaker_on_ = false;
    tones_.clear();
    printer_output_.clear();
    serial_output_.clear();
    set_printer_status(printer_ready);
    printer_busy_reads_ = 0;
    printer_status_reads_ = 0;
    exec_calls_.clear();
    console_output_.clear();
    // Needs the zeroed image, the empty code map and the restarted slot offset from above, since
    // it writes vectors into the one and handlers into the other.
    install_bios();
    reset_dos(dos_root);
}

uint8_t* machine::linear(uint32_t address) {
    if (address >= memory_.size()) throw std::runtime_error("sim: linear address outside the image");
    return &memory_[address];
}

uint8_t* machine::host_address(far_ptr p) {
    // No bounds check is needed: the highest far address, FFFF:FFFF, is linear 10FFEFh, still
    // below image_bytes.
    if (p.seg < alias_segment_first || p.seg > alias_segment_last) return &memory_[p.linear()];
    if (p.seg == alias_segment_first)
        throw std::runtime_error("sim: " + format_far(p) +
                                 " uses data_segment(), which maps nothing; take the segment from to_far()");
    size_t index = p.seg - alias_segment_first - 1u;
    if (index >= alias_bases_.size())
        throw std::runtime_error("sim: " + format_far(p) + " is an alias segment that to_far() never handed out");
    return reinterpret_cast<uint8_t*>(alias_bases_[index] + p.off);
}

uint8_t machine::read8(far_ptr p) { return *host_address(p); }
void machine::write8(far_ptr p, uint8_t v) { *host_address(p) = v; }

// Looks for an existing window that covers the object and opens a new one only if none does. With
// no windows yet, an object at host address ...1238h opens one based at ...1230h and becomes
// E001:0008; a later object at ...1300h shares it as E001:00D0.
far_ptr machine::alias_of(const void* host_object) {
    auto address = reinterpret_cast<uintptr_t>(host_object);
    // A window is reused only while the object's offset leaves 32 KiB
    // behind it, so that offsets do not wrap inside any object of the size
    // a small-model program can have.
    constexpr uintptr_t reuse_limit = 0x8000;
    for (size_t i = 0; i < alias_bases_.size(); ++i) {
        uintptr_t base = alias_bases_[i];
        if (address >= base && address - base < reuse_limit)
            return {uint16_t(address - base), uint16_t(alias_segment_first + 1 + i)};
    }
    // The first alias segment maps nothing, which leaves E001h to EFFFh, 4095 windows.
    if (alias_bases_.size() >= size_t(alias_segment_last - alias_segment_first))
        throw std::runtime_error("sim: to_far() ran out of alias segments");
    uintptr_t base = address & ~uintptr_t(0xF);
    alias_bases_.push_back(base);
    // The size is read after the push, so the first window gets E001h, the same segment the reuse
    // loop computes for index 0.
    return {uint16_t(address - base), uint16_t(alias_segment_first + alias_bases_.size())};
}

// Goes straight to the image, low byte first, without the alias lookup of host_address(), so
// `field` must not lie in an alias segment.
uint16_t machine::bda16(far_ptr field) const {
    const uint32_t a = field.linear();
    return uint16_t(memory_[a] | memory_[a + 1] << 8);
}
void machine::set_bda16(far_ptr field, uint16_t v) {
    const uint32_t a = field.linear();
    memory_[a] = uint8_t(v);
    memory_[a + 1] = uint8_t(v >> 8);
}
uint8_t machine::bda8(far_ptr field) const { return memory_[field.linear()]; }
void machine::set_bda8(far_ptr field, uint8_t v) { memory_[field.linear()] = v; }

far_ptr machine::install_code(code handler) {
    // The 16-bit offset wraps to 0 after the slot at FFF0h, and that zero marks the segment as
    // full.
    if (next_code_offset_ == 0) throw std::runtime_error("sim: the BIOS code segment is full");
    far_ptr at{next_code_offset_, bios_code_segment};
    // The key is the linear address, so F000:1000 and F100:0000 reach the same handler.
    code_[at.linear()] = std::move(handler);
    next_code_offset_ = uint16_t(next_code_offset_ + 0x10);
    return at;
}

void machine::install_code_at(far_ptr at, code handler) { code_[at.linear()] = std::move(handler); }

bool machine::has_code_at(far_ptr at) const { return code_.count(at.linear()) != 0; }

// Leaves the interrupt flag alone, unlike raise(), so a handler that chains to the old vector
// keeps the flag state it runs under.
void machine::call_far(far_ptr target, biosregs& r) {
    auto found = code_.find(target.linear());
    if (found == code_.end()) throw std::runtime_error("sim: no code at " + format_far(target));
    // A copy, so that a handler may replace itself (install_code) while running.
    code handler = found->second;
    handler(r);
}

// Each entry takes four bytes from address 0, offset before segment: INT 10h has its offset at 40h
// and its segment at 42h. As the table lives in the image, a program that writes these bytes
// directly changes the vector too.
far_ptr machine::vector(uint8_t number) const {
    uint32_t a = number * 4u;
    return {uint16_t(memory_[a] | memory_[a + 1] << 8), uint16_t(memory_[a + 2] | memory_[a + 3] << 8)};
}

void machine::set_vector(uint8_t number, far_ptr handler) {
    uint32_t a = number * 4u;
    memory_[a] = uint8_t(handler.off);
    memory_[a + 1] = uint8_t(handler.off >> 8);
    memory_[a + 2] = uint8_t(handler.seg);
    memory_[a + 3] = uint8_t(handler.seg >> 8);
}

void machine::raise(uint8_t number, biosregs& r) {
    far_ptr target = vector(number);
    // Checked before the flag is touched, and so that the message can name the interrupt as well
    // as the address.
    if (code_.find(target.linear()) == code_.end()) {
        char text[64];
        std::snprintf(text, sizeof text, "sim: INT %02Xh through %s, where no code lies", number,
                      format_far(target).c_str());
        throw std::runtime_error(text);
    }
    // INT clears IF for the handler; IRET restores the caller's flag.
    bool was_enabled = interrupts_enabled_;
    interrupts_enabled_ = false;
    call_far(target, r);
    interrupts_enabled_ = was_enabled;
    // Only the interrupt bit is overwritten; carry and the other flags go back to the caller as
    // the handler left them.
    r.eflags = was_enabled ? (r.eflags | flag_interrupt) : (r.eflags & ~flag_interrupt);
    if (was_enabled) deliver_pending_interrupts();
}

bool machine::interrupt_flag() const { return interrupts_enabled_; }

void machine::set_interrupt_flag(bool enabled) {
    interrupts_enabled_ = enabled;
    if (enabled) deliver_pending_interrupts();
}

void machine::deliver_pending_interrupts() {
    // IRQs that came while IF was clear wait in the controller, the timer
    // before the keyboard as by priority.
    while (interrupts_enabled_ && (pending_tick_ || !pending_scans_.empty())) {
        // Fresh registers for each IRQ, so its handler cannot change those of the code it
        // interrupts.
        biosregs r{};
        if (pending_tick_) {
            // Cleared before raise(), which itself delivers pending interrupts on its way out; a
            // flag still set there would raise the same tick again without end. The scan code
            // below is popped first for the same reason.
            pending_tick_ = false;
            raise(0x08, r);
        } else {
            // The latch holds one code. A handler that enables interrupts before reading port 60h
            // may find the next queued code there instead of its own.
            keyboard_latch_ = pending_scans_.front();
            pending_scans_.pop_front();
            raise(0x09, r);
        }
    }
}

namespace {
constexpr uint16_t com1_line_control = ports::com1 + ports::uart_line_control;
constexpr uint16_t com1_line_status = ports::com1 + ports::uart_line_status;
// The transmitter is always empty.
constexpr uint8_t transmitter_empty = ports::uart_holding_register_empty | ports::uart_transmitter_idle;
}  // namespace

uint8_t machine::in(uint16_t port) {
    if (port == ports::keyboard_data) return keyboard_latch_;
    if (port == com1_line_status) return transmitter_empty;
    return ports_[port];
}

void machine::out(uint16_t port, uint8_t v) {
    // With the divisor latch on, this port takes part of the baud rate divisor, so such a byte is
    // stored but not counted as sent.
    if (port == ports::com1 && !(ports_[com1_line_control] & ports::uart_divisor_latch)) serial_output_ += char(v);
    ports_[port] = v;
    if (port == ports::pit_channel_2 || port == ports::pit_control || port == ports::system_control)
        write_speaker_port(port, v);
}

// Stores the value without the effects of out(): nothing is added to the serial output and no
// speaker write is seen.
void machine::set_port(uint16_t port, uint8_t v) { ports_[port] = v; }
uint8_t machine::port_value(uint16_t port) const {
    return port == ports::keyboard_data ? keyboard_latch_ : ports_[port];
}

// These accessors return references to the live records, which grow as the program runs and are
// emptied by reset(); copy one to compare before and after.
const std::vector<tone_event>& machine::tones() const { return tones_; }
const std::string& machine::printer_output() const { return printer_output_; }
const std::string& machine::serial_output() const { return serial_output_; }
const std::vector<exec_call>& machine::exec_calls() const { return exec_calls_; }
const std::string& machine::console_output() const { return console_output_; }

// The order of the calls fixes the addresses: after a reset INT 08h lies at F000:1000, INT 17h at
// F000:1040 and the shared IRET at F000:1050.
void machine::install_bios() {
    set_vector(0x08, install_code([this](biosregs& r) { serve_timer_irq(r); }));
    set_vector(0x09, install_code([this](biosregs& r) { serve_keyboard_irq(r); }));
    set_vector(0x10, install_code([this](biosregs& r) { serve_video(r); }));
    set_vector(0x16, install_code([this](biosregs& r) { serve_keyboard(r); }));
    set_vector(0x17, install_code([this](biosregs& r) { serve_printer(r); }));
    // Vectors that a BIOS or DOS points at a bare IRET.
    far_ptr iret = install_code([](biosregs&) {});
    for (uint8_t number : std::initializer_list<uint8_t>{0x1B, 0x1C, 0x23, 0x24, 0x28}) set_vector(number, iret);
    reset_video_data();
    reset_keyboard_data();
    set_bda16(bios_data::com1_port, ports::com1);
}

}  // namespace platform::sim
