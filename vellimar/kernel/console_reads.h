// The program's DOS reads (INT 21h AH=3Fh) in progress, tracked so that a read
// DOS never returns from leaves nothing behind.
#pragma once

#include <stdint.h>

#include "platform/interrupts.h"

namespace kernel {

// Room for reads that nest (a resident program reading inside another's read).
constexpr uint8_t console_read_capacity = 4;

// Every INT 21h call of a program other than this one comes here first: a
// call made from the stack of a read in progress, at or above where the read
// was made, means that the program has left that read (its break or critical
// error handler jumped away), so the read and those above it are dropped.
void forget_left_reads(const platform::interrupt_frame& frame);

// Counts the read the frame makes and points its return at the dos_return
// trap; the reader's terminate address (PSP offset 0Ah) goes to the
// program_end trap, so that an end inside the read (Ctrl-C, a critical
// error answered Abort) is seen. False, nothing changed, when the table is
// full.
bool begin_read(platform::interrupt_frame& frame, uint16_t reader_psp);

// The dos_return trap: the newest read has returned.
void end_newest_read();
// The program_end trap: DOS ends the program whose terminate address the
// trap took; its reads are dropped and INT 22h gets that address back.
void end_reads_of_ended_program();

uint16_t console_reads_in_progress();
// Whether a read in progress has taken a key from the BIOS buffer. DOSBox
// keeps the line of a console read in the one buffer that every file call
// passes through, so file work during a read that has taken a key corrupts
// that line; and it turns the echo off at the end of every AH=3Fh call, so a
// file read of ours during any console read ends the echo of the rest of
// the line. Writes during a read that has taken no key harm nothing.
bool reads_have_taken_keys();
// The front end's own key reads below the key hook (a popup's keys while the
// program is inside a read) move the buffer's head too, but take nothing
// from the read: `head_before` is the head before one of them, and a read
// that had taken nothing then still has taken nothing.
void discount_own_key_read(uint16_t head_before);

void reset_console_reads();

}  // namespace kernel
