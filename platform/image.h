// Where the link put the parts of the program that going resident keeps or
// drops: offsets in the code and data segments.
#pragma once

#include <stdint.h>

namespace platform {

struct image_layout {
    uint16_t core_code_end;  // end of the code every resident layout keeps: the player or the recorder follows
    uint16_t player_code_end;
    uint16_t recorder_code_end;    // where the recorder ends once it is copied over the player
    uint16_t recording_code_end;   // end of the optional code
    uint16_t debug_code_end;       // end of the debug windows' code once it is copied over the recording's
    uint16_t options_code_end;     // end of the options' code once it is copied over the optional code
    uint16_t resident_data_start;  // start of the data that stays
    uint16_t core_data_end;        // end of the data every resident layout keeps
    uint16_t options_data_end;     // end of the options' data, behind the core's
    uint16_t recording_data_end;   // end of the optional part's data with its tables
    uint16_t debug_data_end;       // end of the debug windows' data once it is copied over the tables
    uint16_t resident_tail_start;  // the resident tail's room, behind the optional part's data
    uint16_t data_end;             // end of the zero-initialised data, resident tail included
};

image_layout read_image_layout();

// Puts the recorder's code and data where the player's lie, for an
// operation that records; the player must never run again.
void load_recorder_code();

// Puts the options' code where the optional code lies past what they share,
// for a playback with options; that code must never run again.
void load_options_code();

// Puts the debug windows' code over the optional code that only recording
// and the menus use, and their data over the optional part's tables, for a
// debug mode; what they lie over must never be used again.
void load_debug_windows_code();

}  // namespace platform

// A section of its own for each thing placed, named after its file's name
// (the path may hold spaces, which a section name may not) and line: things
// given one section name share one input section, which the link keeps or
// drops whole, and link-time optimisation gathers them from every object.
#define IMAGE_TEXT_(x) #x
#define IMAGE_TEXT(x) IMAGE_TEXT_(x)
#define IMAGE_SECTION(name) [[gnu::section(name "." __FILE_NAME__ "." IMAGE_TEXT(__LINE__))]]

// Each kind of mark refuses what it does not fit. A code mark carries
// no_instrument_function, which GCC takes on functions only and which
// changes nothing here, as nothing is built to instrument functions: on an
// object, which C++ would read through DS from the code segment, it fails
// to compile. A mark of zero-initialised data names a section that starts
// ".bss.", where GCC refuses an initialiser, which NOBITS would lose, and
// where a function draws the assembler's warning, an error in the DOS
// build; the part's name behind a second dot keeps the core's ".bss.[!.]*"
// (no symbol's own section starts so) from taking it. An object in the code
// segment or a function in the data segment (a table mark on a function)
// fails the resident check.
#define CODE_MARK(name) [[gnu::no_instrument_function]] IMAGE_SECTION(name)
#define ZEROED_DATA_MARK(part) IMAGE_SECTION(".bss.." part)

// Code run only before going resident: the link places it with the
// transient code, which the move of the resident data overwrites, and the
// resident check fails the link if kept code refers to it.
#define STARTUP_ONLY CODE_MARK(".transient.text.startup")

// Start-up code that starts a recording, once platform::load_recorder_code
// has put the recorder in place: the only transient code that the check
// lets refer to the recorder's code.
#define RECORDING_STARTUP CODE_MARK(".transient.text.recording")

// Start-up code that chooses a playback with options: the only transient
// code that the check lets refer to the options' code, which it copies in
// (platform::load_options_code) before any of it runs.
#define OPTIONS_STARTUP CODE_MARK(".transient.text.options")
// Likewise for a debug mode and the debug windows' code.
#define DEBUG_WINDOWS_STARTUP CODE_MARK(".transient.text.debug")

// Code and zero-initialised data that only some uses of a resident program
// need: the link places them after the core, and going resident keeps or
// drops them as a whole. The resident check fails the link if the core
// refers to them, so the core reaches them only through pointers that the
// start-up fills when it keeps them.
#define OPTIONAL_RESIDENT CODE_MARK(".optional.text")
// Optional code that the options use too: first in the optional part, so
// that a playback with options keeps it without the rest.
#define OPTIONAL_RESIDENT_SHARED CODE_MARK(".optional.shared.text")
// What only a playback with options runs: its code lies over the rest of
// the optional part, which no such playback needs (the file carries it
// elsewhere until the start-up copies it in), its data behind the core's.
// The check fails the link if the optional part or the recorder refers to it.
#define OPTIONS_CODE CODE_MARK(".options.text")
#define OPTIONS_DATA ZEROED_DATA_MARK("options")
#define OPTIONAL_RESIDENT_DATA ZEROED_DATA_MARK("optional")
// Optional code that recording and the menus use but the debug windows do
// not: last in the optional part, where the debug windows' code lies once a
// debug mode copies it in (the file carries it elsewhere), so that neither
// keeps the other's; the debug windows' data lies over the optional part's
// tables (OPTIONAL_RESIDENT_TABLE) likewise. The check fails the link if the
// recorder refers to the debug windows or they to what recording alone
// keeps.
#define OPTIONAL_RECORDING CODE_MARK(".optional.recording.text")
#define DEBUG_WINDOWS_CODE CODE_MARK(".optional.debug.text")
#define DEBUG_WINDOWS_DATA ZEROED_DATA_MARK("debug")
#define DEBUG_WINDOWS_TABLE IMAGE_SECTION(".optional.debug.rodata")
// Code that only playback or only recording runs: both lie at one place
// behind the core, so each operation keeps one of them. The check fails the
// link if the core, the optional part or the other of them refers to one,
// and if the recorder refers to the options' code.
#define PLAYER_CODE CODE_MARK(".player.text")
#define RECORDER_CODE CODE_MARK(".recorder.text")
// Their data likewise, last in the core's: the player's zeroed data in
// place, the recorder's tables and zeroed data copied over it with the
// recorder's code. The check fails the link as for their code.
#define PLAYER_DATA ZEROED_DATA_MARK("player")
#define RECORDER_DATA ZEROED_DATA_MARK("recorder")
#define RECORDER_TABLE IMAGE_SECTION(".recorder.rodata")
// Zero-initialised room kept last in the resident data whatever part stays,
// and only as much of it as the start-up asks for (kernel::keep_resident_tail).
#define RESIDENT_TAIL_DATA ZEROED_DATA_MARK("resident_tail")
// Constant tables of the optional part, which only recording keeps: the
// debug windows' data lies over them (string literals stay in the core:
// keep texts in arrays marked so).
#define OPTIONAL_RESIDENT_TABLE IMAGE_SECTION(".optional.rodata")
