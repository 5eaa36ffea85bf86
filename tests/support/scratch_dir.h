// A fresh folder for the files a test writes (sources, programs, images), in GoogleTest's
// temporary directory; the test removes what it wrote and the folder.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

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
