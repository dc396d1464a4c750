#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

TEST(SystemInfo, LocaleNamesSplitIntoLanguageAndRegion)
{
    struct Row {
        const char* name;
        const char* language;
        const char* region;
    } rows[] = {
        {"en_GB.UTF-8", "en", "GB"},       {"pt_BR", "pt", "BR"}, {"de_DE@euro", "de", "DE"},
        {"sr_RS.UTF-8@latin", "sr", "RS"}, {"fr", "fr", ""},      {"C", "en", "US"},
        {"C.UTF-8", "en", "US"},           {"POSIX", "en", "US"}, {"", "en", "US"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SystemInfo_LocaleLanguage(row.name), row.language) << row.name;
        EXPECT_EQ(SystemInfo_LocaleRegion(row.name), row.region) << row.name;
    }
}

TEST(SystemInfo, MachineIdFileIsReadAsOneTrimmedLine)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("machine-id-" + std::to_string(getpid()))).string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0123456789abcdef0123456789abcdef\n", file);
    std::fclose(file);
    EXPECT_EQ(SystemInfo_ReadMachineIdFile(path.c_str()), "0123456789abcdef0123456789abcdef");
    std::filesystem::remove(path);
    EXPECT_EQ(SystemInfo_ReadMachineIdFile(path.c_str()), "");
}

TEST(SystemInfo, ProviderCanBeReplacedAndRestored)
{
    static const SystemInfoProvider fake = {
        [] { return std::string("id"); },
        [] { return std::string("C"); },
        [] { return std::string("1.2"); },
        [] { return false; },
    };
    const SystemInfoProvider* original = &SystemInfo_Provider();
    SystemInfo_SetProvider(&fake);
    EXPECT_EQ(SystemInfo_Provider().machineId(), "id");
    SystemInfo_SetProvider(nullptr);
    EXPECT_EQ(&SystemInfo_Provider(), original);
}

} // namespace
