// A result is only a result once it has reached standard output: a full disk, a closed
// descriptor or a broken pipe (with SIGPIPE ignored) must end the program with status 1, not
// with the status of a computation whose output was lost.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open before anything else is: a closed one is taken
// by a descriptor that refuses every write, so that no file the program opens later can
// receive the text meant for standard output or error.
void hold_standard_descriptors();

// Flushes standard output. Returns `status` when everything written to it arrived; otherwise
// says so on standard error and returns 1.
int finish_output(int status);
