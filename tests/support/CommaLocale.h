// Switches LC_NUMERIC to a locale with a decimal comma for its lifetime, as a
// host with such a locale (QApplication takes the environment's) would have it.
// An installed one is taken when there is one; else one holding only its numbers
// is compiled into the given scratch folder, so the tests that need it run on a
// machine with no such locale too.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace r8test
{

class CommaNumbers
{
public:
    explicit CommaNumbers(const std::string& scratch)
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_previous = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                                 "ru_RU.utf8", "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"})
            if (Try(name)) return;
        // None installed: compile one (only its numbers) into the scratch folder.
        const std::string dir = scratch + "/locales";
        std::filesystem::create_directories(dir);
        {
            std::ofstream def(dir + "/comma.def");
            def << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n";
        }
        const std::string cmd =
            "localedef -c -i '" + dir + "/comma.def' -f UTF-8 '" + dir + "/xx_XX.UTF-8' >/dev/null 2>&1";
        (void)std::system(cmd.c_str());
        const char* oldPath = std::getenv("LOCPATH");
        const std::string saved = oldPath ? oldPath : "";
        ::setenv("LOCPATH", dir.c_str(), 1);
        Try("xx_XX.UTF-8");
        if (oldPath)
            ::setenv("LOCPATH", saved.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    ~CommaNumbers() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    CommaNumbers(const CommaNumbers&) = delete;
    CommaNumbers& operator=(const CommaNumbers&) = delete;

    bool Active() const { return m_active; }

private:
    bool Try(const char* name)
    {
        if (!std::setlocale(LC_NUMERIC, name)) return false;
        if (std::string(std::localeconv()->decimal_point) == ",") return m_active = true;
        std::setlocale(LC_NUMERIC, m_previous.c_str());
        return false;
    }

    std::string m_previous;
    bool m_active = false;
};

} // namespace r8test
