// The option parser: the short-option string it builds, the forms of an argument, repeated
// options among positional words, its errors, and each parser keeping its own position.
#include "zil/base/getopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns writable copies of the words, as getopt_long may reorder argv.
struct command_line
{
    std::vector<std::string> words;
    // Points into the strings of words, so words must not change once this is filled.
    std::vector<char *> argv;

    // The program name goes in before any pointer is taken, because inserting moves the strings
    // and would leave earlier pointers dangling.
    explicit command_line(std::vector<std::string> w) : words(std::move(w))
    {
        words.insert(words.begin(), "quorvel");
        for (auto &word : words) argv.push_back(word.data());
        // The array ends with a null pointer, as main's argv does, and argc does not count it.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

// The last argument of add_opt tells whether the option takes a value. Codes 200 to 205 lie
// outside the ASCII letters and digits, so those options have a long form only.
void register_tool_options(zil::getopt &parser)
{
    parser.add_opt('h', "help", false);
    parser.add_opt('v', "version", false);
    parser.add_opt('d', "degree", true);
    parser.add_opt('r', "range", true);
    const char *long_only[] = {"float", "double", "long-double", "stats", "progress"};
    for (int i = 0; i < 5; i++) parser.add_opt(200 + i, long_only[i], false);
    parser.add_opt(205, "calc", true);
}

} // namespace

TEST(getopt_setup, short_option_string_holds_only_alphanumeric_codes)
{
    command_line cl({});
    zil::getopt parser(cl.argc(), cl.argv.data());
    EXPECT_EQ(parser.index, 1);
    EXPECT_EQ(parser.arg, nullptr);
    register_tool_options(parser);
    // The colon marks an option that takes a value: h and v stand alone, d and r are each followed
    // by one.
    EXPECT_STREQ(parser.short_options(), "hvd:r:");
}

TEST(getopt_parse, no_options_returns_minus_one_at_index_one)
{
    command_line cl({});
    zil::getopt parser(cl.argc(), cl.argv.data());
    // No option has been registered, so parsing must also cope with an empty table.
    EXPECT_EQ(parser.parse(), -1);
    EXPECT_EQ(parser.index, 1);
}

TEST(getopt_parse, argument_forms_all_give_the_degree_code)
{
    // The last form works because getopt_long accepts an unambiguous prefix, and no other
    // registered long name starts with "deg".
    const std::vector<std::vector<std::string>> forms = {
        {"-d", "4"}, {"-d4"}, {"--degree=4"}, {"--degree", "4"}, {"--deg", "4"}};
    for (auto const &form : forms) {
        command_line cl(form);
        zil::getopt parser(cl.argc(), cl.argv.data());
        register_tool_options(parser);
        EXPECT_EQ(parser.parse(), 'd') << form[0];
        ASSERT_NE(parser.arg, nullptr);
        EXPECT_STREQ(parser.arg, "4");
        EXPECT_EQ(parser.parse(), -1);
    }
}

TEST(getopt_parse, repeated_options_and_positional_arguments)
{
    // After parsing, the order is program name, -d, 3, --float, -d, 5, f(x), g, which puts the
    // first positional word at index 6.
    command_line cl({"-d", "3", "f(x)", "--float", "-d", "5", "g"});
    zil::getopt parser(cl.argc(), cl.argv.data());
    register_tool_options(parser);
    EXPECT_EQ(parser.parse(), 'd');
    EXPECT_STREQ(parser.arg, "3");
    EXPECT_EQ(parser.parse(), 200);
    // The value "3" of the previous option must not linger for one that takes none.
    EXPECT_EQ(parser.arg, nullptr);
    EXPECT_EQ(parser.parse(), 'd');
    EXPECT_STREQ(parser.arg, "5");
    EXPECT_EQ(parser.parse(), -1);
    // getopt_long moves the positional words behind the options.
    ASSERT_EQ(parser.index, 6);
    EXPECT_STREQ(cl.argv[parser.index], "f(x)");
    EXPECT_STREQ(cl.argv[parser.index + 1], "g");
}

TEST(getopt_parse, missing_argument_and_unknown_option_return_question_mark)
{
    // getopt_long prints its own messages to standard error. Capturing them keeps the test output
    // quiet and lets the end of the test check that each names the offending option.
    testing::internal::CaptureStderr();
    {
        // The option is the last word, so nothing is left to serve as its value.
        command_line cl({"--range"});
        zil::getopt parser(cl.argc(), cl.argv.data());
        register_tool_options(parser);
        EXPECT_EQ(parser.parse(), '?');
    }
    {
        command_line cl({"--bogus"});
        zil::getopt parser(cl.argc(), cl.argv.data());
        register_tool_options(parser);
        EXPECT_EQ(parser.parse(), '?');
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("range"), std::string::npos) << err;
    EXPECT_NE(err.find("bogus"), std::string::npos) << err;
}

// getopt_long keeps its position in process-wide variables. Alternating between two parsers would
// mix up their positions if each did not hold its own state between calls.
TEST(getopt_parse, each_parser_keeps_its_own_position)
{
    command_line a({"-h", "-v"});
    command_line b({"-d", "1"});
    zil::getopt pa(a.argc(), a.argv.data()), pb(b.argc(), b.argv.data());
    register_tool_options(pa);
    register_tool_options(pb);
    EXPECT_EQ(pa.parse(), 'h');
    EXPECT_EQ(pb.parse(), 'd');
    EXPECT_EQ(pa.parse(), 'v');
    EXPECT_EQ(pb.parse(), -1);
    EXPECT_EQ(pa.parse(), -1);
}

// Each long name is registered only after an earlier parse call, so parse must work from the
// current options and not from a table fixed at the first call.
TEST(getopt_parse, option_added_between_parses_is_recognised)
{
    command_line cl({"-h", "--late", "--later"});
    zil::getopt parser(cl.argc(), cl.argv.data());
    register_tool_options(parser);
    EXPECT_EQ(parser.parse(), 'h');
    parser.add_opt(300, "late", false);
    EXPECT_EQ(parser.parse(), 300);
    parser.add_opt(301, "later", false);
    EXPECT_EQ(parser.parse(), 301);
    EXPECT_EQ(parser.parse(), -1);
}
