#include "platform/base/WrittenAside.h"

#include <unistd.h>

namespace platform
{

namespace
{

constexpr std::string_view kSuffix = ".tmp";
// A process id has at most nine digits here (the kernel's limit is 4194304).
constexpr std::size_t kMostPidDigits = 9;

} // namespace

std::string AsideName(const std::string& target)
{
    return target + "." + std::to_string(::getpid()) + std::string(kSuffix);
}

std::string AsideName(const std::string& target, unsigned long n)
{
    return target + "." + std::to_string(n) + "." + std::to_string(::getpid()) + std::string(kSuffix);
}

long AsideWriter(std::string_view name)
{
    if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return 0;
    const std::size_t end = name.size() - kSuffix.size();
    std::size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    // Digits after a dot: never a name that only ends in a number.
    if (start == end || start == 0 || name[start - 1] != '.' || end - start > kMostPidDigits) return 0;
    long pid = 0;
    for (std::size_t i = start; i < end; ++i)
        pid = pid * 10 + (name[i] - '0');
    return pid;
}

std::string HiddenAsideName(const std::string& folder, unsigned long n)
{
    return folder + "/" + std::string(kHiddenAsidePrefix) + std::to_string(::getpid()) + "." + std::to_string(n);
}

long HiddenAsideWriter(std::string_view name)
{
    if (name.substr(0, kHiddenAsidePrefix.size()) != kHiddenAsidePrefix) return 0;
    name.remove_prefix(kHiddenAsidePrefix.size());
    long pid = 0;
    std::size_t i = 0;
    for (; i < name.size() && i < kMostPidDigits && name[i] >= '0' && name[i] <= '9'; ++i)
        pid = pid * 10 + (name[i] - '0');
    return i > 0 && i < name.size() && name[i] == '.' ? pid : 0;
}

} // namespace platform
