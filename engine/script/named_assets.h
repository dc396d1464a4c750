// A table of assets known only by name: one name per index, with gaps for
// deleted assets. The asset lookups of scripts ask such tables by exact name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NamedAssets {
public:
    // Appends an asset (the name is copied) and answers its index.
    int32_t Add(const char* name)
    {
        m_names.emplace_back(name);
        m_used.push_back(true);
        return int32_t(m_names.size() - 1);
    }
    void Remove(int32_t index)
    {
        if (Exists(index)) m_used[size_t(index)] = false;
    }
    // Gives an index (in range) back its asset under a new name.
    void Restore(int32_t index, const char* name)
    {
        if (index < 0 || size_t(index) >= m_names.size()) return;
        m_names[size_t(index)] = name;
        m_used[size_t(index)] = true;
    }
    void Clear()
    {
        m_names.clear();
        m_used.clear();
    }
    // The lowest existing index with exactly that name, or -1.
    int32_t Find(const char* name) const
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_used[i] && m_names[i] == name) return int32_t(i);
        return -1;
    }
    bool Exists(int32_t index) const { return index >= 0 && size_t(index) < m_names.size() && m_used[size_t(index)]; }
    // The name, or null when no asset has that index.
    const char* GetName(int32_t index) const { return Exists(index) ? m_names[size_t(index)].c_str() : nullptr; }
    // Appends every existing index, lowest first.
    void ListIds(std::vector<int32_t>& out) const
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_used[i]) out.push_back(int32_t(i));
    }

private:
    std::vector<std::string> m_names;
    std::vector<bool> m_used;
};
