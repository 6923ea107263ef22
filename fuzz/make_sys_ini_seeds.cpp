// Writes the sys_ini target's seeds: the system INI each program writes when it
// first starts on a fresh image (its g_SysPara's layout and write mode, whose
// Read finds no file and writes the defaults), each after the target's selector
// byte for that layout and mode. Not a fuzz target.
//
//   make_sys_ini_seeds <image> <seed folder>
//
// The image is one tools/make-image has just laid out: it holds the
// installation's settings (the default WiFi key among them) and no system INI.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/SysPara.h"
#include "platform/base/DeviceImage.h"

namespace
{

// Each program's g_SysPara, as its globals define it.
const struct {
    const char* program;
    CSysPara::Layout layout;
    CSysPara::WriteMode mode;
} kPrograms[] = {
    {"R8Main", CSysPara::ShortLayout, CSysPara::InPlace},
    {"R8X00Strength", CSysPara::FullLayout, CSysPara::OwnKeysFirst},
    {"R8X00Flaw", CSysPara::ShortLayout, CSysPara::InPlace},
    {"R8X00Crack", CSysPara::ShortLayout, CSysPara::InPlace},
};

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sys_ini_seeds <image> <seed folder>\n");
        return 2;
    }
    platform::SetDeviceRoot(argv[1]);
    const fs::path ini = fs::path(argv[1]) / "Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";
    fs::create_directories(argv[2]);
    for (const auto& p : kPrograms) {
        std::error_code ec;
        fs::remove(ini, ec);
        {
            CSysPara para(p.layout, p.mode);
            if (!para.Read()) {
                std::fprintf(stderr, "make_sys_ini_seeds: %s wrote no system INI\n", p.program);
                return 1;
            }
        }
        std::ifstream in(ini, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The target's selector: bit 0 the short layout, bit 2 the programs that write in place.
        const char selector =
            static_cast<char>((p.layout == CSysPara::ShortLayout ? 1 : 0) | (p.mode == CSysPara::InPlace ? 4 : 0));
        std::ofstream out(fs::path(argv[2]) / (std::string(p.program) + "-fresh"), std::ios::binary | std::ios::trunc);
        out << selector << bytes;
        if (!in || bytes.empty() || !out) {
            std::fprintf(stderr, "make_sys_ini_seeds: the seed of %s was not written\n", p.program);
            return 1;
        }
    }
    return 0;
}
