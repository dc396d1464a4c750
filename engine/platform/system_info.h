// Facts about the machine: its identifier, the user's locale, the kernel
// version and whether a network is up. The machine identifier never leaves the
// engine raw: callers that hand it to scripts hash it first.
#pragma once

#include <cstdint>
#include <string>

// Where the facts come from. Tests install their own; the Linux one reads
// /etc/machine-id, the locale environment, uname and the interface list.
struct SystemInfoProvider {
    // The machine's identifier; empty when it cannot be read.
    std::string (*machineId)();
    // The user's locale name, "ll_CC.charset@modifier" as the environment gives it.
    std::string (*localeName)();
    // The kernel release text, e.g. "6.1.0-13-amd64"; empty when unreadable.
    std::string (*kernelRelease)();
    // True when an interface other than loopback is up with an address.
    bool (*networkConnected)();
};

// The provider in use; SystemInfo_SetProvider(nullptr) restores the Linux one.
const SystemInfoProvider& SystemInfo_Provider();
void SystemInfo_SetProvider(const SystemInfoProvider* provider);

// The language ("en") and country ("GB") of a locale name; "C", "POSIX" and an
// empty name count as "en" and "US".
std::string SystemInfo_LocaleLanguage(const std::string& localeName);
std::string SystemInfo_LocaleRegion(const std::string& localeName);
// The first line of a machine-id file, trimmed; empty when the file is missing.
std::string SystemInfo_ReadMachineIdFile(const char* path);
