// A component opened from a file and then completed (what Exit, File and the
// power key do) goes back into that file; every program keeps the same cases.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/CString.h"

// File opens `title` whose stored name is `stored`, the measured component
// beside it. When the title is one the name field cannot hold, the stored
// name stays and the save `asks` before it replaces the other file.
struct OwnFileCase {
    const char* what;
    const char* stored;
    int points;
    std::string title;
    bool asks;
};

// The folder holds the two files as they were; the completion either asked
// `question` and stopped, or asked nothing and was done. TRUE when it was done,
// so that the caller checks what was written.
inline bool ExpectCompletedIntoOwnFile(const OwnFileCase& c, const char* extension, std::vector<std::string> files,
                                       const std::vector<CString>& prompts, const CString& question, BOOL completed)
{
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected{std::string(c.stored) + extension, c.title + extension};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    if (c.asks) {
        EXPECT_EQ(prompts, std::vector<CString>{question});
        EXPECT_FALSE(completed);
        return false;
    }
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(completed);
    return true;
}
