// zil::String: the terminator kept through construction and resizing, splitting, exact sizes
// from format, the index checks, and reading a clamped integer as atoi does.
#include "zil/base/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using zil::String;

TEST(string_construct, empty_string_holds_only_the_terminator)
{
    String s("");
    EXPECT_EQ(s.count(), 0);
    // m_count includes the terminator and count() leaves it out, so they differ by one.
    EXPECT_EQ(s.m_count, 1);
    EXPECT_EQ(*s.c_str(), 0);
    String d;
    EXPECT_EQ(d.count(), 0);
    EXPECT_EQ(d.m_reserved, 8);
}

TEST(string_construct, counted_copy_is_terminated)
{
    String s("abcdef", 3);
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.count(), 3);
}

TEST(string_append, character_and_concatenation)
{
    String s("ab");
    // The new character takes the place of the old terminator, and a new one must follow it.
    s += 'c';
    EXPECT_STREQ(s.c_str(), "abc");
    String t = s + String("de");
    EXPECT_STREQ(t.c_str(), "abcde");
    EXPECT_EQ(t.count(), 5);
}

TEST(string_index, terminator_is_valid)
{
    String s("abc");
    // Index 3 equals count() and reads the terminator. It is the highest valid index.
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[0], 'a');
}

TEST(string_resize, keeps_the_terminator)
{
    String s("abcdef");
    // The size is given in characters without the terminator, so 2 leaves m_count at 3.
    s.resize(2);
    EXPECT_STREQ(s.c_str(), "ab");
    EXPECT_EQ(s.m_count, 3);
}

std::vector<std::string> pieces(const char *text, char separator)
{
    std::vector<std::string> result;
    // Before C++23 the temporary String is destroyed before the loop body runs, so the pieces must
    // own their text and not point into it.
    for (String const &piece : String(text).split(separator)) result.push_back(piece.c_str());
    return result;
}

// Empty pieces are kept at the start, middle and end, so "a:b:" with two separators gives three
// pieces, and an empty text gives one empty piece.
TEST(string_split, n_separators_give_n_plus_one_pieces)
{
    using v = std::vector<std::string>;
    EXPECT_EQ(pieces("-1:1", ':'), (v{"-1", "1"}));
    EXPECT_EQ(pieces("a:", ':'), (v{"a", ""}));
    EXPECT_EQ(pieces(":", ':'), (v{"", ""}));
    EXPECT_EQ(pieces("", ':'), (v{""}));
    EXPECT_EQ(pieces("1:2:3", ':'), (v{"1", "2", "3"}));
    EXPECT_EQ(pieces("a:b:", ':'), (v{"a", "b", ""}));
    EXPECT_EQ(pieces("::", ':'), (v{"", "", ""}));
}

TEST(string_format, sizes_exactly)
{
    String s = String::format("%0100d", 7);
    EXPECT_EQ(s.count(), 100);
    // 99 zeros and the 7 make 100 characters, and the terminator makes 101, with no spare room.
    EXPECT_EQ(s.m_reserved, 101);
    EXPECT_EQ(s[99], '7');
    String t = String::format("%s=%d", "x", 42);
    EXPECT_STREQ(t.c_str(), "x=42");
}

TEST(string_death, index_checks)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    String s("abc");
    // The message is matched as a regular expression, so the parentheses of the casts are escaped.
    EXPECT_DEATH(s[4], "assertion at .*: \\(unsigned\\)n <= \\(unsigned\\)count\\(\\)\n$");
    EXPECT_DEATH(s[-1], "assertion at .*: n >= 0\n$");
    EXPECT_DEATH(String(nullptr), "assertion at .*: str\n$");
    EXPECT_DEATH(s.resize(-2), "assertion at .*: item_count >= 0\n$");
}

TEST(read_integer_clamped, reads_as_atoi_and_holds_the_bound)
{
    const struct
    {
        const char *text;
        // Limits the magnitude on both sides: with 2147483647 the lowest result is -2147483647.
        // One row uses 4294967296, which needs more than 32 bits.
        long long bound;
        long long expected;
    } cases[] = {
        {"42", 1000, 42},
        {"  \t-17x", 1000, -17},
        {"+8", 1000, 8},
        {"3abc", 1000, 3},
        {"abc", 1000, 0},
        {"", 1000, 0},
        {"- 5", 1000, 0},
        {"1000", 1000, 1000},
        {"1001", 1000, 1000},
        {"-99999999999999999999", 2147483647, -2147483647},
        {"99999999999999999999999999", 4294967296, 4294967296},
    };
    // The texts of 20 and 26 nines exceed long long, so the reader must clamp without overflowing
    // on the way. In "- 5" the space after the sign ends the number, which gives 0.
    for (auto const &c : cases)
        EXPECT_EQ(zil::read_integer_clamped(c.text, c.bound), c.expected) << c.text;
}
