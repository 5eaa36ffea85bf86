// Every example of the README, run as written: an indented block that starts with
// "$ quorvel ..." is a command, and the indented lines after it are what it prints. The lines
// are compared with standard output, or with standard error where the block does not start
// with what standard output starts with (the degree search's lines); a line "..." stands for
// any lines up to the one after it, and a block may stop before the output does. A block that
// shows an "Error: " line is a failure, with exit status 1. Files the command writes (the
// plot) are compared with the copy the README shows.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct example
{
    int line; // of the command in README.md
    std::string command;
    std::vector<std::string> expected;
};

std::string file_text(std::string const &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<example> readme_examples()
{
    std::vector<example> out;
    std::istringstream in(file_text(QUORVEL_SOURCE_DIR "/README.md"));
    std::string line;
    bool in_block = false; // the lines after a command, up to the first line not indented
    for (int number = 1; std::getline(in, line); number++) {
        if (line.rfind("    $ quorvel", 0) == 0) {
            out.push_back({number, line.substr(6), {}});
            in_block = true;
        } else if (in_block && line.rfind("    ", 0) == 0) {
            out.back().expected.push_back(line.substr(4));
        } else {
            in_block = false;
        }
    }
    return out;
}

// The words of a command as a POSIX shell splits them, for the quoting the README uses:
// single and double quotes, no escapes or expansions.
std::vector<std::string> shell_words(std::string const &text)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '"' || c == '\'') {
            size_t end = text.find(c, i + 1);
            word += text.substr(i + 1, end - i - 1);
            i = end;
            in_word = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::vector<std::string> lines_of(std::string const &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether `actual` begins as `expected` shows, where an expected "..." matches any run of
// lines; what follows the shown lines (the function after a header the README quotes alone)
// is not compared.
bool matches(std::vector<std::string> const &expected, std::vector<std::string> const &actual)
{
    size_t a = 0;
    for (size_t e = 0; e < expected.size(); e++) {
        if (expected[e] == "...") {
            if (e + 1 == expected.size()) return true;
            while (a < actual.size() && actual[a] != expected[e + 1]) a++;
            continue;
        }
        if (a >= actual.size() || actual[a] != expected[e]) return false;
        a++;
    }
    return true;
}

struct scratch_directory
{
    std::string path;
    std::string previous;
    scratch_directory()
    {
        char name[] = "/tmp/quorvel_readme_XXXXXX";
        path = mkdtemp(name);
        char here[4096];
        previous = getcwd(here, sizeof here);
        EXPECT_EQ(system(("mkdir -p " + path + "/docs").c_str()), 0);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~scratch_directory()
    {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        EXPECT_EQ(system(("rm -rf " + path).c_str()), 0);
    }
};

TEST(readme_examples, print_what_the_readme_shows)
{
    std::vector<example> examples = readme_examples();
    ASSERT_FALSE(examples.empty()) << "no example found in README.md";
    // One folder for them all, in order, so that a file one example writes is there for the
    // next one to read (--check reads what -o wrote).
    scratch_directory scratch;
    for (example const &e : examples) {
        SCOPED_TRACE("README.md:" + std::to_string(e.line) + ": " + e.command);
        std::vector<std::string> words = shell_words(e.command);
        ASSERT_EQ(words.front(), "quorvel");
        words.erase(words.begin());
        cli::result r = cli::run(words, 60);
        bool fails = false;
        for (std::string const &line : e.expected) fails = fails || line.rfind("Error: ", 0) == 0;
        EXPECT_EQ(r.status, fails ? 1 : 0) << r.out << r.err;
        std::vector<std::string> out = lines_of(r.out);
        std::vector<std::string> err = lines_of(cli::without_counter(r.err));
        if (!e.expected.empty()) {
            bool shows_stderr = out.empty() || out[0] != e.expected[0];
            EXPECT_TRUE(matches(e.expected, shows_stderr ? err : out))
                << "printed:\n"
                << (shows_stderr ? cli::without_counter(r.err) : r.out);
        }
        for (size_t i = 0; i + 1 < words.size(); i++) {
            if (words[i] != "--plot") continue;
            EXPECT_EQ(file_text(words[i + 1]),
                      file_text(std::string(QUORVEL_SOURCE_DIR "/") + words[i + 1]))
                << words[i + 1] << " differs from the README's copy";
        }
    }
}

} // namespace

namespace {

// The long options each group heading ("The problem:") lists, in a text where the headings are
// lines of their own ending in ':' and the options follow until the next heading; `table`
// reads only the lines of Markdown tables.
std::map<std::string, std::set<std::string>> options_by_group(std::string const &text, bool table)
{
    std::map<std::string, std::set<std::string>> groups;
    std::string group;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == ':' && line[0] != ' ' && line[0] != '|') {
            group = line.substr(0, line.size() - 1);
            continue;
        }
        if (group.empty() || (table && line.rfind("| `", 0) != 0)) continue;
        // The option column only: up to the second '|' in a table, the first words in --help.
        std::string const column = table ? line.substr(0, line.find('|', 1)) : line.substr(0, 30);
        for (size_t at = 0; (at = column.find("--", at)) != std::string::npos; at += 2) {
            size_t end = at + 2;
            while (end < column.size() && (isalnum(column[end]) || column[end] == '-')) end++;
            if (end > at + 2) groups[group].insert(column.substr(at, end - at));
        }
    }
    return groups;
}

} // namespace

// The README's tables of options hold the groups of --help with the same options, and no
// table is broken by a blank line between its rows (which ends it on every renderer).
TEST(readme_examples, option_tables_are_the_groups_of_the_help)
{
    std::string const readme = file_text(QUORVEL_SOURCE_DIR "/README.md");
    std::string const usage = readme.substr(readme.find("## Usage"));
    std::string const tables = usage.substr(0, usage.find("\n## ", 3));
    cli::result const help = cli::run({"--help"});
    std::string const groups = help.out.substr(help.out.find("\n\nThe ") + 2);
    auto const in_help = options_by_group(groups.substr(0, groups.find("\nExamples:")), false);
    auto const in_readme = options_by_group(tables, true);
    EXPECT_GE(in_help.size(), 4u);
    EXPECT_EQ(in_readme, in_help);

    std::istringstream in(readme);
    std::string previous, before;
    for (std::string line; std::getline(in, line); before = previous, previous = line)
        if (line.rfind("|", 0) == 0) {
            bool const continues = previous.rfind("|", 0) == 0;
            bool const broken = previous.empty() && before.rfind("|", 0) == 0;
            EXPECT_FALSE(broken && !continues) << "a blank line inside a table before: " << line;
        }
}
