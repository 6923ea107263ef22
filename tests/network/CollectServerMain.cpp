// The tests' collection server as a program: listens on 127.0.0.1, prints
// "port N", serves until its standard input ends, then prints one line
// "verified KEY" per file it received whole and intact, one line "error TEXT"
// per protocol fault it saw, and "end".
//
// Options: see kUsage (--help).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tests/network/CollectServer.h"

namespace
{

const char* const kUsage = "usage: collect_test_server [options]\n"
                           "Listens on 127.0.0.1, prints \"port N\", serves until standard input ends, then\n"
                           "prints \"verified KEY\" per file received whole and intact, \"error TEXT\" per\n"
                           "fault seen, and \"end\".\n"
                           "  --serial S       the device's serial number (default 00000001): frames must\n"
                           "                   carry the device address it gives, and file-id requests S\n"
                           "  --garbage        1 to 40 junk bytes before every frame sent; more than a\n"
                           "                   conforming server ever sends (a frame starts within its first\n"
                           "                   12 bytes), so this tests the client's resynchronisation, not\n"
                           "                   its conformance\n"
                           "  --drop-after N   cut the link once, after N received bytes\n"
                           "  --ws-answer T    answer every web-service login with T\n"
                           "  --plans T        the plan list (JSON text)\n"
                           "  --user U --password P --token T   the account (operator / secret / TOKEN-7)\n"
                           "  --help           this text\n";

} // namespace

int main(int argc, char** argv)
{
    r8test::CollectServer server;
    r8test::CollectServer::Account account;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option == "--serial") {
            server.SetSerial(value);
            ++i;
        } else if (option == "--garbage") {
            server.SetGarbage(true);
        } else if (option == "--drop-after") {
            server.DropAfter(std::atol(value));
            ++i;
        } else if (option == "--ws-answer") {
            server.SetWsAnswer(value);
            ++i;
        } else if (option == "--plans") {
            server.SetPlanLists({{0, value}});
            ++i;
        } else if (option == "--user") {
            account.user = value;
            ++i;
        } else if (option == "--password") {
            account.password = value;
            ++i;
        } else if (option == "--token") {
            account.token = value;
            ++i;
        } else {
            std::fprintf(stderr, "unknown option %s\n%s", option.c_str(), kUsage);
            return 2;
        }
    }
    server.SetAccount(account);
    std::printf("port %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
    }
    for (const std::string& key : server.VerifiedKeys())
        std::printf("verified %s\n", key.c_str());
    for (const std::string& error : server.Errors())
        std::printf("error %s\n", error.c_str());
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
}
