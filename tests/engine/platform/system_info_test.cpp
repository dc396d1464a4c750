#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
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
        {"DE_de.UTF-8", "de", "de"},       {"fr:en", "fr", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SystemInfo_LocaleLanguage(row.name), row.language) << row.name;
        EXPECT_EQ(SystemInfo_LocaleRegion(row.name), row.region) << row.name;
    }
}

// The locale variables as the test found them, put back at the end.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::vector<const char*> names) : m_names(std::move(names))
    {
        for (const char* name : m_names) {
            const char* value = std::getenv(name);
            m_values.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment()
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_values[i])
                setenv(m_names[i], m_values[i]->c_str(), 1);
            else
                unsetenv(m_names[i]);
    }

private:
    std::vector<const char*> m_names;
    std::vector<std::optional<std::string>> m_values;
};

TEST(SystemInfo, LinuxLocaleIsLangUnlessLcAllOverrides)
{
    SavedEnvironment saved({"LC_ALL", "LC_MESSAGES", "LANG"});
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(SystemInfo_LocaleLanguage(SystemInfo_Provider().localeName()), "de");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(SystemInfo_LocaleLanguage(SystemInfo_Provider().localeName()), "fr");
    unsetenv("LC_ALL");
    unsetenv("LANG");
    EXPECT_EQ(SystemInfo_LocaleLanguage(SystemInfo_Provider().localeName()), "en");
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
