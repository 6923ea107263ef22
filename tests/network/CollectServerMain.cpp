// The tests' collection server as a program: listens on 127.0.0.1, prints
// "port N", serves until its standard input ends, then prints one line
// "verified KEY" per file it received whole and intact, one line "error TEXT"
// per protocol fault it saw, and "end".
//
// Options: --garbage (garbage between frames), --drop-after N (cut the link once
// after N received bytes), --ws-answer TEXT (answer every web-service login with
// TEXT), --plans TEXT (the plan list, mode 0), --user U --password P --token T.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tests/network/CollectServer.h"

int main(int argc, char** argv)
{
    r8test::CollectServer server;
    r8test::CollectServer::Account account;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--garbage") {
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
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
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
