// A device image in a temporary folder for one fuzzing run: the given folders
// made under it, the layer pointed at it, and the whole folder removed when the
// run ends (libFuzzer ends through exit, which destroys the targets' statics).
// Links inside the image are removed as links, never followed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/base/DeviceImage.h"

namespace r8fuzz
{

class FuzzImage
{
public:
    explicit FuzzImage(std::initializer_list<const char*> folders)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "r8fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        for (const char* folder : folders)
            fs::create_directories(root + "/" + folder);
        platform::SetDeviceRoot(root);
    }
    ~FuzzImage()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    FuzzImage(const FuzzImage&) = delete;
    FuzzImage& operator=(const FuzzImage&) = delete;

    std::string root;
};

} // namespace r8fuzz
