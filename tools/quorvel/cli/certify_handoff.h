// The static tool does not link the proofs (run/certify_hook.h): a run that asks for them goes
// on in quorvel-certify, the same front end with the proofs linked.
#pragma once

// Replaces this process by quorvel-certify with the arguments as typed: the one next to this
// executable (the build tree), the installed one in libexec, else the one on PATH. Ends the program
// with an error when there is none.
[[noreturn]] void hand_to_certifier(char **argv);
