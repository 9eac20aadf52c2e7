/* Layout of a small-model DOS program, included by each program's own
   script after it sets STACK_SIZE.

   Code segment (CS, loaded at PSP:0100h): resident header, start-up entry,
   resident code (its core, the player or the recorder, then its optional
   part, what the options share with it first, what only recording and the
   menus use last; the options' code lies over all but the first, the debug
   windows' over the last), transient code, then the recorder's, the
   options' and the debug windows' code as the file carries them.
   Data segment (DS = ES = SS): a null guard, transient
   data, resident data, BSS (the core's, the player's last or, copied over
   it, the recorder's data, then the options', the optional part's),
   the optional part's tables or, copied over them, the debug windows' data,
   the resident tail, stack.
   Transient sections are those that a program's objects carry with the
   ".transient" prefix (see cmake/dos_program.cmake); a program without any
   keeps everything. Both segments start at offset 0; their load addresses
   follow each other in the file, so mkexe only needs the symbols below. */

OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)
EXTERN(_start)

SECTIONS
{
    .text 0 : AT(0)
    {
        KEEP(*(.text.header))
        /* The start-up runs once, before going resident: the resident
           check lets it reach the transient code. */
        startup_code_start = .;
        KEEP(*(.text.entry))
        startup_code_end = .;
        *(.text .text.*)
        core_code_end = .;
    }
    /* The player and the recorder share one place behind the core, since no
       operation runs both: the player's code lies there in the file, the
       recorder's behind the transient code, and the start-up copies the
       recorder in when it records. */
    .player_code core_code_end : AT(core_code_end)
    {
        *(.player.text .player.text.*)
        player_code_end = .;
    }
    .optional_code core_code_end + MAX(SIZEOF(.player_code), SIZEOF(.recorder_code)) :
    {
        optional_code_start = .;
        *(.optional.shared.text .optional.shared.text.*)
        optional_shared_end = .;
        *(.optional.text .optional.text.*)
        recording_optional_start = .;
        *(.optional.recording.text .optional.recording.text.*)
        recording_code_end = .;
    }
    /* Behind the longest of what lies over the optional code. */
    .transient_code MAX(recording_code_end, MAX(optional_shared_end + SIZEOF(.options_code),
                                                recording_optional_start + SIZEOF(.debug_windows_code))) :
    {
        /* Only what starts a recording, which copies the recorder in
           first, may reach the recorder's code; a transient library's
           sections carry the prefix twice. */
        recording_startup_start = .;
        *(.transient.text.recording.* .transient.transient.text.recording.*)
        recording_startup_end = .;
        /* Likewise for the options' code and what copies it in. */
        options_startup_start = .;
        *(.transient.text.options.* .transient.transient.text.options.*)
        options_startup_end = .;
        debug_startup_start = .;
        *(.transient.text.debug.* .transient.transient.text.debug.*)
        debug_startup_end = .;
        *(.transient.text .transient.text.*)
    }
    .recorder_code core_code_end : AT(LOADADDR(.transient_code) + SIZEOF(.transient_code))
    {
        *(.recorder.text .recorder.text.*)
        recorder_code_end = .;
    }
    recorder_code_load = LOADADDR(.recorder_code);
    /* A playback with options draws no debug window and records nothing:
       its code lies over the optional code past what they share, the file
       carrying it behind the recorder's until the start-up copies it in. */
    .options_code optional_shared_end : AT(LOADADDR(.recorder_code) + SIZEOF(.recorder_code))
    {
        *(.options.text .options.text.*)
        options_code_end = .;
    }
    options_code_load = LOADADDR(.options_code);
    /* The debug windows lie over the optional code that only recording and
       the menus use, the file carrying them behind the options. */
    .debug_windows_code recording_optional_start : AT(LOADADDR(.options_code) + SIZEOF(.options_code))
    {
        *(.optional.debug.text .optional.debug.text.*)
        debug_code_end = .;
    }
    debug_code_load = LOADADDR(.debug_windows_code);
    /* The debug windows' data follows their code in the file, the
       recorder's data theirs. */
    code_image_end = LOADADDR(.debug_windows_code) + SIZEOF(.debug_windows_code) + SIZEOF(.debug_windows_data)
                     + SIZEOF(.recorder_data);
    ASSERT(code_image_end <= 0x10000, "code exceeds one 64 KiB segment")

    .data 0 : AT(ALIGN(code_image_end, 16))
    {
        /* No object may sit at offset 0, where a null pointer points. */
        . = 16;
        *(.transient.rodata .transient.rodata.* .transient.data .transient.data.*)
        *(.transient.bss .transient.bss.*)
        . = ALIGN(16);
        resident_data_start = .;
        *(.rodata .rodata.* .data .data.*)
        __init_array_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_array_end = .;
    }
    ASSERT(__init_array_end == __init_array_start,
           "static constructors are not run by the start-up: make the object constexpr")

    .bss (NOLOAD) : AT(LOADADDR(.data) + SIZEOF(.data))
    {
        __bss_start = .;
        /* First, so that its top, a label one past its end, lies inside
           the core's data whatever the order of the other objects. */
        *(.bss.interrupt_stack)
        /* Not the BSS of the parts behind, whose sections are ".bss.."
           and the part's name (platform/image.h). */
        *(.bss .bss.[!.]* COMMON)
        /* The player's data and the recorder's share one place, last in
           the core's, as their code does: the start-up copies the
           recorder's in when it records. */
        player_data_start = .;
        *(.bss..player.*)
        player_data_end = .;
        . = MAX(., player_data_start + SIZEOF(.recorder_data));
        core_data_end = .;
        /* Behind the core's, so that a playback with options keeps it
           without the optional part's data. */
        *(.bss..options.*)
        options_data_end = .;
        *(.bss..optional.*)
        optional_bss_end = .;
    }

    /* The optional part's initialised data lies behind the options' BSS, so
       that plain playback can drop it; the file carries it right after
       .data, where the BSS begins, and the start-up moves it into place
       before it zeroes the BSS around it. */
    .optional_data : AT(LOADADDR(.data) + SIZEOF(.data))
    {
        __optional_data_start = .;
        *(.optional.rodata .optional.rodata.* .optional.data .optional.data.*)
        recording_data_end = .;
        __optional_data_end = .;
    }
    /* For the start-up's copy, which runs from the last byte down. */
    __optional_data_size = SIZEOF(.optional_data);
    __optional_data_load_last = LOADADDR(.optional_data) - LOADADDR(.data) + SIZEOF(.optional_data) - 1;
    __optional_data_last = __optional_data_end - 1;

    /* The debug windows' tables and data lie over the optional part's
       tables, which only recording uses: the file carries them behind the
       debug windows' code, and the start-up copies them in with it. */
    .debug_windows_data __optional_data_start : AT(LOADADDR(.debug_windows_code) + SIZEOF(.debug_windows_code))
    {
        *(.optional.debug.rodata .optional.debug.rodata.*)
        *(.bss..debug.*)
        debug_data_end = .;
    }
    debug_data_load = LOADADDR(.debug_windows_data);

    /* The recorder's tables and zeroed data, which the file carries behind
       the debug windows' data, zeroes included. */
    .recorder_data player_data_start : AT(LOADADDR(.debug_windows_data) + SIZEOF(.debug_windows_data))
    {
        recorder_data_start = .;
        *(.recorder.rodata .recorder.rodata.*)
        *(.bss..recorder.*)
        recorder_data_end = .;
    }
    recorder_data_load = LOADADDR(.recorder_data);

    .optional_bss MAX(__optional_data_end, debug_data_end) (NOLOAD) :
    {
        /* Last, whatever part stays: going resident keeps only as much of
           it as the operation asked for and moves it behind the data the
           part kept. */
        resident_tail_start = .;
        *(.bss..resident_tail.*)
        __bss_end = .;
        . = ALIGN(16);
        __stack_bottom = .;
        . += STACK_SIZE;
        __stack_top = .;
    }
    ASSERT(__stack_top <= 0x10000, "data, BSS and stack exceed one 64 KiB segment")

    /* What mkexe needs to write the MZ header. */
    __mz_entry = _start;
    __mz_data_paragraph = LOADADDR(.data) / 16;
    __mz_image_size = LOADADDR(.optional_data) + SIZEOF(.optional_data);
    __mz_memory_size = LOADADDR(.data) + __stack_top;
    __mz_stack_top = __stack_top;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) }
}
