// INI files. The reader keeps the engine's long-standing quirks: a key runs to the next '='
// anywhere after it, a value must start on the line of its '=', the first of a repeated key or
// section wins, and text before the first section header is ignored.
#include "data/ini_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/sandbox.h"
#include "platform/console.h"
#include "script/memory.h"

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';'; }

} // namespace

IniFile::IniFile(const char* name, bool loadNow, bool bundleOnly)
{
    m_hasName = name != nullptr;
    if (m_hasName) m_name = name;
    if (!loadNow) return;
    if (!bundleOnly) {
        Parse();
        return;
    }
    int size = 0;
    m_text = reinterpret_cast<char*>(LoadSave_ReadBundleFile(Name(), &size));
    if (m_text == nullptr) return;
    m_size = size;
    ParseText();
    DropText();
}

IniFile* IniFile::OpenFromString(const char* text)
{
    auto* file = new IniFile();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    file->m_text = static_cast<char*>(MM_ALLOC(length + 1));
    if (length > 0) std::memcpy(file->m_text, text, length);
    file->m_size = int64_t(length);
    file->ParseText();
    file->DropText();
    return file;
}

IniFile::~IniFile() { DropText(); }

void IniFile::DropText()
{
    LoadSave_FreeBlock(m_text);
    m_text = nullptr;
    m_size = 0;
}

bool IniFile::Parse()
{
    if (m_text == nullptr && m_hasName) {
        int size = 0;
        uint8_t* block = LoadSave_SaveFileExists(Name()) ? LoadSave_ReadSaveFile(Name(), &size)
                                                         : LoadSave_ReadBundleFile(Name(), &size);
        m_text = reinterpret_cast<char*>(block);
        m_size = block != nullptr ? size : 0;
    }
    if (m_text == nullptr) return false;
    ParseText();
    DropText();
    return true;
}

void IniFile::SkipBlanks()
{
    while (!AtEnd() && IsBlank(m_text[m_pos])) {
        const char c = m_text[m_pos];
        if (c == '#' || c == ';') {
            while (!AtEnd() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
            continue;
        }
        if (c == '\n') ++m_line;
        ++m_pos;
    }
}

IniSection* IniFile::AddSection(const std::string& name)
{
    auto [it, added] = m_sections.try_emplace(name);
    const int32_t id = m_nextSectionId++;
    if (!added) return nullptr;
    it->second.name = name;
    it->second.id = id;
    return &it->second;
}

IniSection* IniFile::ReadSection()
{
    SkipBlanks();
    const char* begin = m_text + m_pos;
    const char* open = static_cast<const char*>(std::memchr(begin, '[', size_t(m_size - m_pos)));
    if (open == nullptr) {
        m_pos = m_size;
        m_dropPairs = true;
        return nullptr;
    }
    const int64_t nameStart = (open - m_text) + 1;
    const char* close = static_cast<const char*>(std::memchr(m_text + nameStart, ']', size_t(m_size - nameStart)));
    if (close == nullptr) {
        m_pos = m_size;
        m_dropPairs = true;
        return nullptr;
    }
    m_pos = (close - m_text) + 1;
    IniSection* section = AddSection(std::string(static_cast<const char*>(m_text + nameStart), close));
    // A repeated header keeps the first section; the pairs under the repeat are dropped.
    m_dropPairs = section == nullptr;
    return section;
}

bool IniFile::ReadPair(std::string& key, std::string& value)
{
    SkipBlanks();
    if (AtEnd() || m_text[m_pos] == '[') return false;

    const char* begin = m_text + m_pos;
    const char* equals = static_cast<const char*>(std::memchr(begin, '=', size_t(m_size - m_pos)));
    if (equals == nullptr) {
        m_pos = m_size;
        return false;
    }
    const char* keyEnd = equals;
    while (keyEnd > begin && IsBlank(keyEnd[-1])) --keyEnd;
    key.assign(begin, keyEnd);

    m_pos = (equals - m_text) + 1;
    const int32_t line = m_line;
    SkipBlanks();
    if (m_line != line) return false; // nothing on the line of the '='

    if (!AtEnd() && (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
        const char quote = m_text[m_pos++];
        const int64_t start = m_pos;
        while (!AtEnd() && m_text[m_pos] != quote && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
        value.assign(m_text + start, size_t(m_pos - start));
        if (!AtEnd() && m_text[m_pos] == quote)
            while (!AtEnd() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
        return true;
    }
    const int64_t start = m_pos;
    while (!AtEnd() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n' && m_text[m_pos] != '#' && m_text[m_pos] != ';')
        ++m_pos;
    int64_t end = m_pos;
    while (end > start && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t')) --end;
    value.assign(m_text + start, size_t(end - start));
    return true;
}

void IniFile::ParseText()
{
    m_pos = 0;
    m_line = 0;
    m_dropPairs = false;
    if (m_size > 2 && uint8_t(m_text[0]) == 0xEF && uint8_t(m_text[1]) == 0xBB && uint8_t(m_text[2]) == 0xBF) m_pos = 3;
    IniSection* current = ReadSection();
    std::string key, value;
    while (!AtEnd()) {
        if (ReadPair(key, value)) {
            if (current == nullptr || m_dropPairs) continue;
            const int32_t index = current->keyCount++;
            auto [it, added] = current->pairs.try_emplace(key);
            if (added) it->second = IniPair{key, value, index};
        } else if (!AtEnd() && m_text[m_pos] == '[') {
            current = ReadSection();
        }
    }
}

IniSection* IniFile::FindSection(const char* section)
{
    if (section == nullptr) return nullptr;
    auto it = m_sections.find(section);
    return it != m_sections.end() ? &it->second : nullptr;
}

IniPair* IniFile::FindKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (s == nullptr || key == nullptr) return nullptr;
    auto it = s->pairs.find(key);
    return it != s->pairs.end() ? &it->second : nullptr;
}

bool IniFile::CanHoldValue(const char* value) { return value == nullptr || std::strpbrk(value, "\"\r\n") == nullptr; }

bool IniFile::WriteKey(const char* section, const char* key, const char* value)
{
    const bool systemCommand = section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0;
    if (!systemCommand && !CanHoldValue(value)) return false;
    m_dirty = true;
    if (systemCommand) {
        if (key != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 && value != nullptr &&
            std::strcmp(value, "NOW") == 0)
            delete[] Serialise();
        return true;
    }
    if (section == nullptr || key == nullptr) return false;
    IniPair* pair = FindKey(section, key);
    if (pair == nullptr) {
        IniSection* s = FindSection(section);
        if (s == nullptr) s = AddSection(section);
        const int32_t index = s->keyCount++;
        pair = &s->pairs.try_emplace(key, IniPair{key, std::string(), index}).first->second;
    }
    pair->value = value != nullptr ? value : "";
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (s == nullptr || key == nullptr || s->pairs.erase(key) == 0) return false;
    m_dirty = true;
    return true;
}

bool IniFile::DeleteSection(const char* section)
{
    if (section == nullptr || m_sections.erase(section) == 0) return false;
    m_dirty = true;
    return true;
}

char* IniFile::Serialise()
{
    std::vector<const IniSection*> sections;
    sections.reserve(m_sections.size());
    for (const auto& [name, s] : m_sections) sections.push_back(&s);
    std::sort(sections.begin(), sections.end(), [](const IniSection* a, const IniSection* b) { return a->id < b->id; });

    std::string text;
    std::vector<const IniPair*> pairs;
    for (const IniSection* s : sections) {
        text += '[';
        text += s->name;
        text += "]\r\n";
        pairs.clear();
        for (const auto& [key, p] : s->pairs) pairs.push_back(&p);
        std::sort(pairs.begin(), pairs.end(), [](const IniPair* a, const IniPair* b) { return a->index < b->index; });
        for (const IniPair* p : pairs) {
            text += p->key;
            text += "=\"";
            text += p->value;
            text += "\"\r\n";
        }
    }
    if (m_dirty && m_hasName) {
        // A failed write keeps the old file and the changes (a later write tries again).
        if (LoadSave_WriteSaveFile(Name(), text.data(), int(text.size())))
            m_dirty = false;
        else
            g_MainConsole->Output("ERROR: could not write ini file %s\n", Name());
    }
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
