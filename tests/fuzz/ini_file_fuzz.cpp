// Reads arbitrary text as an INI file. The writer's layout must read back as it was written
// (a second write of what was read gives the same text), and a value the writer accepts must
// read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/ini_file.h"

namespace {

std::string Serialise(IniFile& ini)
{
    std::unique_ptr<char[]> text(ini.Serialise());
    return text.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text up to its first NUL is the file; what follows the NUL is a value to write.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string text = input.substr(0, nul);
    const std::string value = nul == std::string::npos ? std::string() : input.substr(nul + 1);

    std::unique_ptr<IniFile> first(IniFile::OpenFromString(text.c_str()));
    const std::string written = Serialise(*first);
    std::unique_ptr<IniFile> second(IniFile::OpenFromString(written.c_str()));
    // A value read from an unquoted or single-quoted text may hold a double quote, which the
    // writer's double quotes cannot carry: only files without one must read back.
    bool quoteFree = true;
    for (const auto& [name, section] : first->Sections())
        for (const auto& [key, pair] : section.pairs)
            quoteFree = quoteFree && pair.value.find('"') == std::string::npos;
    if (quoteFree && Serialise(*second) != written) std::abort();

    const std::string plain(value.c_str()); // the value up to any further NUL
    if (first->WriteKey("fuzz", "value", plain.c_str())) {
        std::unique_ptr<IniFile> back(IniFile::OpenFromString(Serialise(*first).c_str()));
        const IniPair* pair = back->FindKey("fuzz", "value");
        if (pair == nullptr || pair->value != plain) std::abort();
    } else if (IniFile::CanHoldValue(plain.c_str())) {
        std::abort();
    }
    return 0;
}
