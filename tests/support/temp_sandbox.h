// A temporary folder holding a bundle and a data home for the file sandbox; the sandbox points
// at them while the object lives, and everything is put back (and removed) afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/sandbox.h"

class TempSandbox {
public:
    // bundle: below the root; the data home is root/data; the save area root/data/<project>.
    TempSandbox(const char* bundle, const char* project)
    {
        char pattern[] = "/tmp/kelvrin-test-XXXXXX";
        root = mkdtemp(pattern);
        this->bundle = root + "/" + bundle;
        dataHome = root + "/data";
        std::filesystem::create_directories(this->bundle);
        std::filesystem::create_directories(dataHome);
        previousCwd = std::filesystem::current_path();
        const char* old = std::getenv("XDG_DATA_HOME");
        hadDataHome = old != nullptr;
        if (hadDataHome) previousDataHome = old;
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        LoadSave_SetProgramFolder(this->bundle.c_str());
        LoadSave_SetWorkingFolder(this->bundle.c_str());
        LoadSave_SetProjectName(project, false);
        LoadSave_ResetSavePrePend();
        LoadSave_SetSandboxOff(false);
    }
    ~TempSandbox()
    {
        std::filesystem::current_path(previousCwd);
        if (hadDataHome)
            setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        LoadSave_SetProjectName("", false);
        LoadSave_SetProgramFolder(nullptr);
        LoadSave_SetWorkingFolder(nullptr);
        std::filesystem::remove_all(root);
    }
    TempSandbox(const TempSandbox&) = delete;
    TempSandbox& operator=(const TempSandbox&) = delete;

    void Enter(const std::string& dir) const { std::filesystem::current_path(dir); }

    std::string root, bundle, dataHome;

private:
    std::filesystem::path previousCwd;
    std::string previousDataHome;
    bool hadDataHome = false;
};
