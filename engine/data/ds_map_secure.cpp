// ds_map_secure_save, ds_map_secure_load and their buffer forms, and the install key.
//
// The key file is made whole under a temporary name and linked into place, so a reader
// never sees half a key and two processes making it at once end up sharing one. A key file
// that is not a plain file of exactly the key's size is not used. Tags are compared in
// constant time. The JSON steps hold "DsMutex"; nothing else here does.
#include "data/ds_map_secure.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "script/checksum.h"
#include "data/ds_handles.h"
#include "data/json_ds.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "script/args.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

using Args = RValue*;

const char kInstallLabel[] = "secure map install";

bool ReadKeyFile(const char* path, uint8_t key[SECURE_MAP_KEY_BYTES])
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == SECURE_MAP_KEY_BYTES;
    if (ok) ok = read(fd, key, SECURE_MAP_KEY_BYTES) == SECURE_MAP_KEY_BYTES;
    close(fd);
    return ok;
}

bool FillRandom(uint8_t* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t got = getrandom(bytes, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += got;
        n -= size_t(got);
    }
    return true;
}

// Writes a key (a new random one when `given` is null) under a temporary name beside path
// and links it into place; a key someone else linked first wins.
void MakeKeyFile(const char* path, const uint8_t* given = nullptr)
{
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return;
    uint8_t key[SECURE_MAP_KEY_BYTES];
    if (given != nullptr) std::memcpy(key, given, sizeof key);
    const bool written = fchmod(fd, 0600) == 0 && (given != nullptr || FillRandom(key, sizeof key)) &&
                         write(fd, key, sizeof key) == ssize_t(sizeof key) && fsync(fd) == 0;
    std::memset(key, 0, sizeof key);
    close(fd);
    if (written) link(temporary.c_str(), path);
    unlink(temporary.c_str());
}

void AppendWords(std::string& out, const uint8_t a[HMAC_SHA1_BYTES], const uint8_t b[HMAC_SHA1_BYTES])
{
    char word[9];
    for (int i = 0; i < 5; ++i)
        for (const uint8_t* digest : {a, b}) {
            const uint8_t* p = digest + 4 * i;
            std::snprintf(word, sizeof word, "%08x",
                          unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3]);
            out += word;
        }
}

bool SameTag(const char* a, const char* b)
{
    unsigned char difference = 0;
    for (int i = 0; i < SECURE_MAP_TAG_LENGTH; ++i) difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

void SetMapResult(RValue& result, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_DS_MAP, uint32_t(index));
}

// The map argument's slot, or -1 after the invalid-reference report.
int32_t MapHandle(Args args)
{
    DS_Table* maps = DS_GetTable(DS_TYPE_MAP);
    DsMutexLock hold;
    const int32_t slot = Arg_GetRefIndex(args, 0, REFTYPE_DS_MAP, maps->used, maps->slots);
    return maps->At(slot) != nullptr ? slot : -1;
}

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t map = MapHandle(args);
    if (map < 0) return;
    const char* name = Arg_GetString(args, 1);
    char* data = nullptr;
    int length = 0;
    // A failed write keeps the old file and answers -1; no key to sign with writes nothing.
    bool written = true;
    if (SecureMap_Encode(map, &data, &length)) written = LoadSave_WriteSaveFile(name, data, length);
    std::free(data);
    if (!written) g_MainConsole->Output("ERROR: ds_map_secure_save could not write %s\n", name ? name : "");
    RValue_Free(&result);
    RValue_InitReal(&result, written ? 0.0 : -1.0);
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t map = MapHandle(args);
    if (map < 0) return;
    const int32_t buffer = Arg_GetInt32(args, 1);
    char* data = nullptr;
    int length = 0;
    int32_t written = BUFFER_INVALID;
    if (SecureMap_Encode(map, &data, &length)) {
        RValue text;
        RValue_InitStringCopy(&text, std::string(data, size_t(length)).c_str());
        written = Buffer_Write(buffer, BUFFER_TEXT, &text);
        RValue_Free(&text);
    }
    std::free(data);
    RValue_Free(&result);
    RValue_InitReal(&result, double(written));
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetMapResult(result, -1);
    int size = 0;
    uint8_t* block = LoadSave_ReadSaveFile(Arg_GetString(args, 0), &size);
    if (block == nullptr) return;
    const int32_t map = SecureMap_Decode(reinterpret_cast<const char*>(block), size_t(size));
    LoadSave_FreeBlock(block);
    SetMapResult(result, map);
}

bool AnyIndex(int32_t) { return true; }

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetMapResult(result, -1);
    IBuffer* buffer = Buffer_Get(Arg_GetRefChecked(args, 0, REFTYPE_BUFFER, AnyIndex));
    if (buffer == nullptr || buffer->size < SECURE_MAP_TAG_LENGTH) return;
    std::vector<char> data(size_t(buffer->size) + 1, '\0');
    const int32_t got = buffer->ReadRaw(data.data(), 1, SECURE_MAP_TAG_LENGTH);
    if (got < SECURE_MAP_TAG_LENGTH) return;
    const int32_t rest = buffer->ReadRaw(data.data() + got, 1, buffer->size - SECURE_MAP_TAG_LENGTH);
    SetMapResult(result, SecureMap_Decode(data.data(), size_t(got + rest)));
}

} // namespace

std::string SecureMap_KeyPath()
{
    // Beside the save area, never inside it: "<data home>/.<project>.install/secure_map.key".
    std::string save = GetSavePrePend();
    if (save.size() < 2 || save.back() != '/') return std::string();
    save.pop_back();
    const size_t cut = save.rfind('/');
    if (cut == std::string::npos) return std::string();
    return save.substr(0, cut + 1) + "." + save.substr(cut + 1) + ".install/" + SECURE_MAP_KEY_FILE;
}

bool SecureMap_InstallKey(uint8_t key[SECURE_MAP_KEY_BYTES])
{
    char saved[2048];
    if (LoadSave_ResolveWritePath(saved, sizeof saved, SECURE_MAP_KEY_FILE) != 0) return false;
    std::string path = SecureMap_KeyPath();
    // Without a save area there is no folder beside it: the key stays where names resolve.
    if (path.empty()) path = saved;
    if (ReadKeyFile(path.c_str(), key)) return true;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return false; // there, but not a key: never replaced
    const std::string folder = path.substr(0, path.rfind('/'));
    File_CreateDirectoriesFor(folder.c_str());
    mkdir(folder.c_str(), 0700);
    // A key an older build kept in the save area moves out of it, so its files still load.
    uint8_t old[SECURE_MAP_KEY_BYTES];
    const bool moving = path != saved && ReadKeyFile(saved, old);
    MakeKeyFile(path.c_str(), moving ? old : nullptr);
    std::memset(old, 0, sizeof old);
    const bool ok = ReadKeyFile(path.c_str(), key);
    if (ok && moving) unlink(saved);
    return ok;
}

bool SecureMap_BuildTag(const char* json, size_t length, char tag[SECURE_MAP_TAG_LENGTH + 1])
{
    uint8_t key[SECURE_MAP_KEY_BYTES];
    if (!SecureMap_InstallKey(key)) return false;
    uint8_t content[HMAC_SHA1_BYTES];
    uint8_t install[HMAC_SHA1_BYTES];
    HMAC_SHA1(key, sizeof key, json, int64_t(length), content);
    HMAC_SHA1(key, sizeof key, kInstallLabel, int64_t(sizeof kInstallLabel - 1), install);
    std::memset(key, 0, sizeof key);
    std::string text;
    AppendWords(text, content, install);
    std::memcpy(tag, text.c_str(), SECURE_MAP_TAG_LENGTH + 1);
    return true;
}

bool SecureMap_Encode(int32_t map, char** data, int* length)
{
    char* json = nullptr;
    DS_MapToJSONText(map, &json);
    const char* text = json != nullptr ? json : "{ }";
    const size_t textBytes = std::strlen(text) + 1; // with its zero byte
    char tag[SECURE_MAP_TAG_LENGTH + 1];
    bool ok = SecureMap_BuildTag(text, textBytes, tag);
    if (ok) {
        const int encoded = int((textBytes + 2) / 3 * 4);
        *length = SECURE_MAP_TAG_LENGTH + encoded;
        *data = static_cast<char*>(std::malloc(size_t(*length) + 1));
        std::memcpy(*data, tag, SECURE_MAP_TAG_LENGTH);
        ok = Base64_Encode(text, int(textBytes), *data + SECURE_MAP_TAG_LENGTH, encoded + 1) == encoded;
    }
    std::free(json);
    return ok;
}

int32_t SecureMap_Decode(const char* data, size_t length)
{
    if (data == nullptr || length < size_t(SECURE_MAP_TAG_LENGTH)) return -1;
    const std::string base64(data + SECURE_MAP_TAG_LENGTH, length - SECURE_MAP_TAG_LENGTH);
    std::vector<uint8_t> decoded(base64.size() * 3 / 4 + 4, 0);
    const int n = Base64_Decode(base64.c_str(), int(decoded.size()), decoded.data(), false);
    // The signed text runs to its zero byte; without one there is nothing signed.
    const void* end = n > 0 ? std::memchr(decoded.data(), 0, size_t(n)) : nullptr;
    if (end == nullptr) return -1;
    const char* json = reinterpret_cast<const char*>(decoded.data());
    const size_t textBytes = size_t(static_cast<const uint8_t*>(end) - decoded.data()) + 1;
    char tag[SECURE_MAP_TAG_LENGTH + 1];
    if (!SecureMap_BuildTag(json, textBytes, tag) || !SameTag(tag, data)) return -1;
    return DS_MapFromJSONText(json, -1);
}

void DsMapSecure_AddFunctions()
{
    Function_Add("ds_map_secure_save", F_DsMapSecureSave, 2, true);
    Function_Add("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, true);
    Function_Add("ds_map_secure_load", F_DsMapSecureLoad, 1, true);
    Function_Add("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, true);
}
