// IniFile: an INI text held as ordered sections of key/value pairs, read with the engine's
// long-standing quirks and written back in one fixed layout.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct IniPair {
    std::string key;
    std::string value;
    int32_t index = 0;
};

struct IniSection {
    std::string name;
    int32_t keyCount = 0; // also the next key index
    int32_t id = 0;
    std::map<std::string, IniPair> pairs;
};

class IniFile {
public:
    // `loadNow` reads and parses at once: from the bundle when `bundleOnly`, else as Parse does.
    IniFile(const char* name, bool loadNow, bool bundleOnly);
    static IniFile* OpenFromString(const char* text);
    ~IniFile();

    bool Parse();
    IniSection* FindSection(const char* section);
    IniPair* FindKey(const char* section, const char* key);
    // Refuses, leaving the file as it was, a value that CanHoldValue refuses.
    bool WriteKey(const char* section, const char* key, const char* value);
    // Whether a value reads back as written: every value is written in double quotes, so it
    // may hold neither a double quote nor a line break.
    static bool CanHoldValue(const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The file's text (owned, delete[]); writes it to the save area first when dirty and named.
    char* Serialise();

    const char* Name() const { return m_hasName ? m_name.c_str() : nullptr; }
    bool Dirty() const { return m_dirty; }
    const std::map<std::string, IniSection>& Sections() const { return m_sections; }

private:
    IniFile() = default;
    void ParseText();
    void DropText();
    bool AtEnd() const { return m_pos >= m_size; }
    void SkipBlanks();
    IniSection* ReadSection();
    bool ReadPair(std::string& key, std::string& value);
    IniSection* AddSection(const std::string& name);

    std::string m_name;
    bool m_hasName = false;
    char* m_text = nullptr;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    int32_t m_line = 0;
    bool m_dirty = false;
    int32_t m_nextSectionId = 0;
    bool m_dropPairs = false;
    std::map<std::string, IniSection> m_sections;
};
