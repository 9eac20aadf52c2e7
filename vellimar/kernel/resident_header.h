// The block at CS:0000 by which a later start finds a resident copy and in
// which the hooks keep the state they need before their data is reachable.
#pragma once

#include <stdint.h>

#include "platform/interrupts.h"
#include "platform/pc.h"

namespace kernel {

// Byte offsets inside the header; every field is little-endian.
constexpr uint16_t header_magic = 0;       // "RT" while the copy is live
constexpr uint16_t header_program_id = 2;  // four identifying characters
constexpr uint16_t header_tag = 6;         // returned by a search, never 0
constexpr uint16_t header_id_block = 8;    // data offset of the identifier block
constexpr uint16_t header_data_segment = platform::data_segment_word;
constexpr uint16_t header_scan_segment = 12;  // PSP + 8: scan_table at offset 0
constexpr uint16_t header_hook_list = 14;     // data offset of the hook list head
constexpr uint16_t header_tick_countdown = 16;
constexpr uint16_t header_active_mask = 18;
constexpr uint16_t header_kernel_requests = 19;
constexpr uint16_t header_reserved_a = 20;
constexpr uint16_t header_reserved_b = 22;
constexpr uint16_t header_bytes = platform::code_header_bytes;

constexpr uint16_t resident_magic = 0x5452;  // "RT"
constexpr uint16_t resident_tag = 8;
// Stored over the magic by a copy that ends, so its image is never live.
constexpr uint16_t dead_magic = 0x0100;

// Every copy of the program carries these four characters.
constexpr char program_id[4] = {'V', 'L', 'M', 'R'};

// kernel_requests bits.
constexpr uint8_t request_unload_bit = 0x01;
constexpr uint8_t request_dos_turn_bit = 0x02;
constexpr uint8_t request_resume_bit = 0x80;

// active_mask while nothing may start (transient phase and change-over).
constexpr uint8_t all_tasks_refused = 0x7F;
constexpr uint8_t waiting_for_dos_bit = 0x80;

// The header of this copy (the code segment at offset `field`).
platform::far_ptr header_field(uint16_t field);

uint8_t read_active_mask();
void write_active_mask(uint8_t mask);
uint8_t read_kernel_requests();
void write_kernel_requests(uint8_t requests);
uint16_t read_tick_countdown();
void write_tick_countdown(uint16_t ticks);

// Start-up: clears the variable fields and writes magic, id and tag.
void write_resident_header();

}  // namespace kernel
