// The language the outside programs' stand-ins show: m_nLanguage of the system
// INI's bytes (UTF-16LE, a mark allowed, the first line of the key counts); 1
// for English, 0 for anything else and when the key is missing.
#pragma once

#include <string_view>

int SystemLanguageOf(std::string_view bytes);
