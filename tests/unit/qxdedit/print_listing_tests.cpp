// Special > Print on the simulated PC: the listing compared byte for byte with what the printer received, and every
// printer status.
#include "qxdedit/print_listing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/machine.h"
#include "qxdedit/menus.h"
#include "qxdedit/work_area.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;
using platform::sim::pc;

namespace {

using records = std::vector<script::script_record>;

// Prints scripts through the Special menu and compares the simulated printer's output with the
// full expected listing. print_named() only queues the keys; nothing is printed until run_editor()
// is called, so files and printer status are set up first and further keys can still be added. The
// tests cover the wording of each record, names that give no listing, and printers that are slow,
// absent or fail part of the way through.
class print_test : public editor_fixture {
protected:
    // Special > Print with `name` typed.
    void print_named(const std::string& name) {
        keys({key_of('s'), key_of('p')});
        type(name);
        keys({enter});
    }
};

TEST_F(print_test, every_record_kind_prints_its_line_in_words) {
    const records rs = {
        key(0x1E61),
        key(0x1C0D),
        key(0x3B00),
        key(0x5600, 0x02),
        key(0x1E01, 0x04),
        key(0x2D00, 0x08),
        key(0x7100, 0x08),
        key(0x47E0),
        key(0x5300),
        key(0x8500),
        key(0x8800, 0x01),
        key(0x0082),
        key(0x4C00),
        key(0x3062, 0xFF),
        script::make_screen_record(80, 4096, 0, 1, 5),
        script::make_palette_record(5),
        script::make_delay_record(70000),
        script::make_reset_record(5),
        {{'Q', 1, 2, 3, 4, 5, 6, 7}},
    };
    write_host("LIST.QXD", script_bytes("every kind", 1, rs));
    print_named("list");
    run_editor();
    EXPECT_EQ(pc().printer_output(),
              "Key Code:  a  \r\n"
              "Key Code:  ^M \r\n"
              "Key Code:  F1 \r\n"
              "Key Code:  F3  ShL \r\n"
              "Key Code:  ^A  Cnt \r\n"
              "Key Code:  x   Alt \r\n"
              "Key Code:  F10 Alt \r\n"
              "Key Code:  HM \r\n"
              "Key Code:  DE \r\n"
              "Key Code:  F11\r\n"
              "Key Code:  F12 ShR \r\n"
              "Key Code:  \x82  \r\n"
              "Key Code:  #4C\r\n"
              "Key Code:  b   ShL  ShR  Cnt  Alt  Scl  Num  Cap  Ins \r\n"
              "Capture:  \r\n"
              "Palette:  \r\n"
              "Delay:    \r\n"
              "Reset:    \r\n"
              "File End: \r\n"
              "\f");
    EXPECT_EQ(beeps(), 0u) << "no warning";
    EXPECT_EQ(open_script.is_open, 0) << "the printed name opens nothing";
    EXPECT_EQ(open_script.name[0], 0);

    reset();
    write_host(
        "SHORT.QXD",
        script_bytes("", 1, {key(0x1E61), key(0x1C0D), key(0x3B00), script::make_screen_record(80, 4096, 0, 0, 5)}));
    print_named("short");
    run_editor();
    EXPECT_EQ(pc().printer_output(),
              "Key Code:  a  \r\nKey Code:  ^M \r\nKey Code:  F1 \r\nCapture:  \r\nFile End: \r\n\f");
}

TEST_F(print_test, a_missing_name_prints_an_empty_listing_and_a_device_is_refused) {
    print_named("nothere");
    run_editor();
    // Printing a name that does not exist creates an empty file, as the next checks show, and
    // sends the form feed alone, without even a "File End" line.
    EXPECT_EQ(pc().printer_output(), "\f");
    EXPECT_TRUE(std::filesystem::exists(root() / "NOTHERE.QXD"));
    EXPECT_EQ(std::filesystem::file_size(root() / "NOTHERE.QXD"), 0u);

    reset();
    // DOS takes PRN as the printer whatever the extension, so adding .qxd does not make it a file
    // name. It is refused before anything is printed.
    print_named("prn");
    run_editor();
    EXPECT_EQ(row_text(10, 12, 31), "prn.qxd is a device, not a file");
    EXPECT_EQ(pc().printer_output(), "");
}

TEST_F(print_test, a_printer_that_fails_stops_the_listing_and_says_how_far_it_got) {
    const records rs = {key(0x1E61), key(0x3062), script::make_screen_record(80, 4096, 0, 0, 5)};
    const std::string listing = "Key Code:  a  \r\nKey Code:  b  \r\nCapture:  \r\nFile End: \r\n\f";
    struct {
        const char* what;
        uint8_t status;
        size_t after;  // characters printed before the status applies
        uint32_t busy_reads;
        size_t printed;  // characters the printer received
        const char* message;
    } cases[] = {
        {"ready", 0x90, 0, 0, listing.size(), nullptr},
        {"busy for 100 status reads", 0x90, 0, 100, listing.size(), nullptr},
        {"busy past the 231 reads of a wait", 0x90, 0, 300, listing.size(), nullptr},
        {"off line", 0x08, 0, 0, 0, "Printer not ready: 0 lines of list.qxd printed"},
        {"no printer, as DOSBox answers", 0x00, 0, 0, 0, "Printer not ready: 0 lines of list.qxd printed"},
        {"out of paper after 20 characters", 0x30, 20, 0, 20, "Printer out of paper: 1 lines of list.qxd printed"},
        {"busy until it times out", 0x10, 0, 0, 0, "Printer time-out: 0 lines of list.qxd printed"},
        {"I/O error at the form feed", 0x18, listing.size() - 1, 0, listing.size() - 1,
         "Printer not ready: 4 lines of list.qxd printed"},
    };
    // The printer's status is set after reset() and before the keys run, so each case starts with
    // its own printer.
    auto print_list = [&](uint8_t status, size_t after, uint32_t busy_reads) {
        reset();
        write_host("LIST.QXD", script_bytes("", 1, rs));
        pc().set_printer_status(status, after);
        pc().set_printer_busy_for(busy_reads);
        print_named("list");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        print_list(c.status, c.after, c.busy_reads);
        run_editor();
        EXPECT_EQ(pc().printer_output(), listing.substr(0, c.printed));
        if (c.message) {
            EXPECT_EQ(row_text(10, 12, int(strlen(c.message))), c.message);
            EXPECT_EQ(beeps(), 1u);
            // The same failure is replayed with Esc added, because the first run stopped with the
            // warning still on the screen.
            print_list(c.status, c.after, c.busy_reads);
            keys({escape});
            run_editor();
            EXPECT_EQ(cell_at(10, 20), 0x1720) << "the warning's area is back";
            EXPECT_EQ(menu.level, 3) << "in the Special menu again";
        } else {
            EXPECT_EQ(beeps(), 0u);
        }
    }

    // A printer that is not ready is asked 231 times, once, and then left alone.
    print_list(0x00, 0, 0);
    run_editor();
    EXPECT_EQ(pc().printer_status_reads(), 231u);
}

}  // namespace
