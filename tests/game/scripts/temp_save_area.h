// A data home of its own for one test: the game's save area is a fresh
// temporary folder, removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/sandbox.h"

class TempSaveArea {
public:
    TempSaveArea()
    {
        char pattern[] = "/tmp/kelvrin-save-area-XXXXXX";
        m_root = mkdtemp(pattern);
        const char* old = std::getenv("XDG_DATA_HOME");
        m_had = old != nullptr;
        if (old) m_previous = old;
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        LoadSave_ResetSavePrePend();
    }
    ~TempSaveArea()
    {
        if (m_had)
            setenv("XDG_DATA_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        LoadSave_ResetSavePrePend();
        std::filesystem::remove_all(m_root);
    }
    // The save area, made (call it inside the booted game).
    std::filesystem::path Path() const
    {
        const std::filesystem::path area = GetSavePrePend();
        EXPECT_EQ(area.string().rfind(m_root.string() + "/", 0), 0u) << area;
        std::filesystem::create_directories(area);
        return area;
    }
    // Writes a file under the save area (folders made as needed).
    void Write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void Remove(const std::string& relative) const { std::filesystem::remove(Path() / relative); }

private:
    std::filesystem::path m_root;
    std::string m_previous;
    bool m_had = false;
};
