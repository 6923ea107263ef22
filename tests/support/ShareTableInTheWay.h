// The layer's share table taken by a folder or a named pipe, as a copied or
// damaged image may hold it: every open of the table fails, whoever asks.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace r8test
{

inline ::testing::AssertionResult PutShareTableInTheWay(const std::string& table, bool pipe)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(table).parent_path(), ec);
    fs::remove(table, ec);
    if (pipe ? ::mkfifo(table.c_str(), 0600) != 0 : !fs::create_directory(table, ec))
        return ::testing::AssertionFailure() << "could not put a " << (pipe ? "pipe" : "folder") << " at " << table;
    return ::testing::AssertionSuccess();
}

} // namespace r8test
