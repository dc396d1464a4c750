#include "platform/system_fonts.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

constexpr const char* kDefaultFontFolder = "/usr/share/fonts/truetype/dejavu";
// The longest path a look-up builds; a longer one is refused, never cut.
constexpr size_t kFontPathBytes = 2048;

std::string& FontFolder()
{
    static std::string folder = kDefaultFontFolder;
    return folder;
}

// The path of `name` (plus `suffix`) in the folder; false when it would not fit.
bool FontPath(const char* name, const char* suffix, char (&out)[kFontPathBytes])
{
    const std::string& folder = FontFolder();
    const int n = std::snprintf(out, sizeof out, "%s/%s%s", folder.c_str(), name, suffix);
    return n > 0 && size_t(n) < sizeof out;
}

bool IsRegularFile(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The existing path for the name, trying the ".ttf" form second; false when neither exists.
bool FindFontFile(const char* name, char (&out)[kFontPathBytes])
{
    if (name == nullptr || name[0] == 0) return false;
    if (FontPath(name, "", out) && IsRegularFile(out)) return true;
    return FontPath(name, ".ttf", out) && IsRegularFile(out);
}

} // namespace

void SystemFont_SetFolder(const char* folder)
{
    FontFolder() = folder != nullptr && folder[0] != 0 ? folder : kDefaultFontFolder;
}

const std::string& SystemFont_Folder() { return FontFolder(); }

bool SystemFont_Exists(const char* name)
{
    char path[kFontPathBytes];
    return FindFontFile(name, path);
}

std::unique_ptr<uint8_t[]> SystemFont_Load(const char* name, uint32_t* size)
{
    *size = 0;
    char path[kFontPathBytes];
    if (!FindFontFile(name, path)) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
    std::unique_ptr<uint8_t[]> data;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && length < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0) {
            data = std::make_unique<uint8_t[]>(size_t(length));
            if (std::fread(data.get(), 1, size_t(length), f) == size_t(length))
                *size = uint32_t(length);
            else
                data.reset();
        }
    }
    std::fclose(f);
    return data;
}
