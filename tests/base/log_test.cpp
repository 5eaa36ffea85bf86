// The logger and assertions: which levels print and when the debug switch is decided, and a
// failed assertion ending the process by a trap with its file, line and condition.
#include "zil/base/assert.h"
#include "zil/base/log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

// Each case runs in a fresh child process, because the debug switch is decided once per
// process, on the first debug message.
void log_with_debug_env(const char *value)
{
    if (value)
        setenv("ZIL_DEBUG", value, 1);
    else
        unsetenv("ZIL_DEBUG");
    zil::msg::debug("d %d\n", 1);
    zil::msg::info("i %s\n", "two");
    zil::msg::warn("w\n");
    // The bytes outside ASCII must come through unchanged.
    zil::msg::error("e \xcf\x80\n");
    // EXPECT_EXIT needs the statement to end the process; merely returning would count as a
    // failure.
    exit(0);
}

} // namespace

TEST(msg_levels, debug_only_when_zil_debug_is_non_empty)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const char *rest = "INFO: i two\nWARN: w\nERROR: e \xcf\x80\n$";
    EXPECT_EXIT(log_with_debug_env(nullptr), testing::ExitedWithCode(0), std::string("^") + rest);
    EXPECT_EXIT(log_with_debug_env(""), testing::ExitedWithCode(0), std::string("^") + rest);
    // Any non-empty value turns debug output on, even "0"; the empty string above counts the same
    // as unset.
    EXPECT_EXIT(log_with_debug_env("0"), testing::ExitedWithCode(0),
                std::string("^DEBUG: d 1\n") + rest);
}

TEST(msg_levels, switch_is_fixed_by_the_first_debug_message)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto body = [] {
        unsetenv("ZIL_DEBUG");
        zil::msg::debug("hidden\n");
        setenv("ZIL_DEBUG", "1", 1);
        // Stays hidden although the variable is now set, as the first call has settled the switch.
        zil::msg::debug("still hidden\n");
        zil::msg::info("shown\n");
        exit(0);
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(0), "^INFO: shown\n$");
}

TEST(debug_abort, failed_assertion_ends_the_process_by_a_trap)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto body = [] {
        int count = 0;
        zil_assert(count > 0);
    };
    // The message carries the source text of the condition, and SIGTRAP sets this end apart from
    // an ordinary exit.
    EXPECT_EXIT(body(), testing::KilledBySignal(SIGTRAP),
                "^ERROR: assertion at .*tests/base/log_test.cpp:[0-9]+: count > 0\n$");
}
