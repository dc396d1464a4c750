// System facts from Linux.
// Serves: any Linux; reads /etc/machine-id (else D-Bus's copy in
// /var/lib/dbus), the locale variables, uname and the interface list.
// Cannot: tell whether the internet beyond the local network answers (an
// interface that is up with an address counts as connected).
// Configuration: LC_ALL, else LANG (the user's default locale).
// Dependencies: the C library only. Nothing here writes anything.
#include "platform/system_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string LinuxMachineId()
{
    std::string id = SystemInfo_ReadMachineIdFile("/etc/machine-id");
    if (id.empty()) id = SystemInfo_ReadMachineIdFile("/var/lib/dbus/machine-id");
    return id;
}

// The user's default locale: LANG, unless LC_ALL overrides every category.
// LC_MESSAGES names the messages' language only, not the default locale.
std::string LinuxLocaleName()
{
    for (const char* name : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

std::string LinuxKernelRelease()
{
    utsname name{};
    return uname(&name) == 0 ? std::string(name.release) : std::string();
}

bool LinuxNetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        connected = entry->ifa_addr != nullptr && (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 &&
                    (flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return connected;
}

const SystemInfoProvider kLinuxProvider = {LinuxMachineId, LinuxLocaleName, LinuxKernelRelease, LinuxNetworkConnected};
const SystemInfoProvider* g_provider = &kLinuxProvider;

bool IsPlainLocale(const std::string& name) { return name.empty() || name == "C" || name == "POSIX"; }

// The letters of one locale field, which ends at any of the given characters.
std::string Field(const std::string& name, size_t start, const char* ends)
{
    std::string out;
    for (size_t i = start; i < name.size(); ++i) {
        const char c = name[i];
        if (std::strchr(ends, c) != nullptr) break;
        out += c;
    }
    return out;
}

} // namespace

const SystemInfoProvider& SystemInfo_Provider() { return *g_provider; }

void SystemInfo_SetProvider(const SystemInfoProvider* provider)
{
    g_provider = provider != nullptr ? provider : &kLinuxProvider;
}

std::string SystemInfo_LocaleLanguage(const std::string& localeName)
{
    if (IsPlainLocale(localeName) || localeName.rfind("C.", 0) == 0) return "en";
    // ISO 639 names are lower case; a colon ends the first of a list.
    std::string language = Field(localeName, 0, "_.@:");
    for (char& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

std::string SystemInfo_LocaleRegion(const std::string& localeName)
{
    if (IsPlainLocale(localeName) || localeName.rfind("C.", 0) == 0) return "US";
    const size_t underscore = localeName.find('_');
    if (underscore == std::string::npos) return "";
    return Field(localeName, underscore + 1, ".@");
}

std::string SystemInfo_ReadMachineIdFile(const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return "";
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return "";
    std::string id(line);
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    return id;
}
