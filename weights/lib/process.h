// What the programs' main functions share (sbweigh, sbweigh-gcov and
// sbweigh-report): the program's name at the start of its lines on standard
// error, writing such a line, the message of answers that could not be
// written, the ending when memory runs out, and the allocator's tuning. Each
// call costs a system call or two.
#pragma once

#include <string>
#include <string_view>

// Names the program in the lines below ("sbweigh-gcov"); call it first thing
// in main. Until then the name is "sbweigh". At most 63 bytes are kept.
void set_program_name(const char* name);

// Writes "NAME: ", `message` and a newline to standard error (`bare`: the
// message and the newline alone) with one write_all. A line that cannot be
// written is dropped: there is nowhere left to say so.
void write_error_line(std::string_view message, bool bare = false);

// "cannot write standard output: REASON", the message of a program whose
// answers could not be written (`error`: the errno of the failed write).
std::string cannot_write_standard_output(int error);

// Ends the program with the line "NAME: out of memory" and status 1, at once:
// no destructor runs and nothing is allocated. For std::set_new_handler, and
// for a main that catches std::bad_alloc itself.
[[noreturn]] void exit_out_of_memory();

// For std::set_terminate: a std::bad_alloc that escapes where no exception may
// (a destructor, a noexcept function) ends the program as exit_out_of_memory
// does; any other exception is a fault and aborts.
[[noreturn]] void terminate_out_of_memory_or_abort();

// Tunes the C library's allocator (glibc; no effect elsewhere) for analyses
// that make and drop large temporaries for every function: they stay in the
// heap instead of fresh mappings, which spares the system zeroing new pages
// again and again, and without fast bins the many small temporaries of a large
// module's functions are not swept together again at every larger request.
// The heap is then asked for in huge pages where the system offers them on
// request (not in the sanitizer build).
void tune_allocator();
