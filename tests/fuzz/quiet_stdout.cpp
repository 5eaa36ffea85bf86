// The start-up shared by the expression fuzzers: parse errors are printed on standard output,
// which is sent to /dev/null to keep the fuzzer's console readable.
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!freopen("/dev/null", "w", stdout)) return 1;
    return 0;
}
