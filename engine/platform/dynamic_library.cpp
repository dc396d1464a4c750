#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct BuiltInModule {
    std::string fileName;
    const DynamicLibraryExport* exports;
    size_t count;
};

// A handle: either a built-in module or a handle of the system's loader.
struct LibraryHandle {
    const BuiltInModule* module = nullptr;
    void* shared = nullptr;
};

std::mutex& ModuleLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<BuiltInModule>>& Modules()
{
    static std::vector<std::unique_ptr<BuiltInModule>> modules;
    return modules;
}

const char* LastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

void DynamicLibrary_RegisterModule(const char* fileName, const DynamicLibraryExport* exports, size_t count)
{
    std::lock_guard<std::mutex> hold(ModuleLock());
    for (const auto& m : Modules())
        if (m->fileName == fileName) {
            m->exports = exports;
            m->count = count;
            return;
        }
    Modules().push_back(std::make_unique<BuiltInModule>(BuiltInModule{fileName, exports, count}));
}

void* DynamicLibrary_Open(const char* path, int* errorCode, std::string* errorText)
{
    if (errorCode) *errorCode = 0;
    if (errorText) errorText->clear();
    if (!path || !*path) {
        if (errorCode) *errorCode = ENOENT;
        if (errorText) *errorText = "empty library path";
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(ModuleLock());
        const char* name = LastComponent(path);
        for (const auto& m : Modules())
            if (m->fileName == name) return new LibraryHandle{m.get(), nullptr};
    }
    // A bare name would make the loader search the system's folders: look beside us only.
    std::string target = path;
    if (target.find('/') == std::string::npos) target = "./" + target;
    void* shared = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!shared) {
        struct stat info {};
        if (errorCode) *errorCode = stat(target.c_str(), &info) == 0 ? ENOEXEC : ENOENT;
        if (errorText) {
            const char* text = dlerror();
            *errorText = text ? text : "";
        }
        return nullptr;
    }
    return new LibraryHandle{nullptr, shared};
}

void* DynamicLibrary_Symbol(void* library, const char* name)
{
    auto* handle = static_cast<LibraryHandle*>(library);
    if (!handle || !name) return nullptr;
    if (handle->module) {
        for (size_t i = 0; i < handle->module->count; ++i)
            if (std::strcmp(handle->module->exports[i].name, name) == 0) return handle->module->exports[i].address;
        return nullptr;
    }
    return dlsym(handle->shared, name);
}

void DynamicLibrary_Close(void* library)
{
    auto* handle = static_cast<LibraryHandle*>(library);
    if (!handle) return;
    if (handle->shared) dlclose(handle->shared);
    delete handle;
}
