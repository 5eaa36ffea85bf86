// A fresh folder for the files a test writes (sources, programs, images), in GoogleTest's
// temporary directory; the test removes what it wrote and the folder. And the text of a file
// it had written there.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The new folder's path, named after `prefix`; empty if it could not be made.
inline std::string scratch_dir(std::string const &prefix)
{
    std::string const pattern = testing::TempDir() + prefix + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char *dir = mkdtemp(buffer.data());
    return dir ? dir : "";
}

// The whole text of the file; empty where it cannot be read.
inline std::string file_text(std::string const &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
