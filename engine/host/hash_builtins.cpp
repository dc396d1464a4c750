// Digest and base64 builtins. Files are looked up through the sandbox: a copy in
// the save area wins over the one beside the game data; a file that exists but
// cannot be read hashes as a missing one (the empty string).
#include "host/hash_builtins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "script/checksum.h"
#include "data/sandbox.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/sha1.h"
#include "script/string.h"
#include "script/utf8.h"

namespace {

constexpr int kFilePiece = 2048;
constexpr int kPathSize = 2048;

// One digest over either algorithm, so file reading is written once.
class Digest {
public:
    explicit Digest(bool sha1) : m_sha1(sha1)
    {
        if (m_sha1)
            SHA1_Reset(&m_sha);
        else
            MD5_Init(&m_md5);
    }
    void Add(const void* bytes, uint32_t count)
    {
        if (m_sha1)
            SHA1_Input(&m_sha, bytes, count);
        else
            MD5_Update(&m_md5, bytes, count);
    }
    std::string Text()
    {
        if (m_sha1) {
            char text[41] = {};
            if (SHA1_Result(&m_sha)) SHA1_DigestText(&m_sha, text);
            return text;
        }
        MD5_Final(&m_md5);
        char text[33];
        for (int i = 0; i < 16; ++i) std::snprintf(text + i * 2, 3, "%02x", m_md5.digest[i]);
        return text;
    }

private:
    bool m_sha1;
    MD5Context m_md5{};
    SHA1Context m_sha{};
};

void SetText(RValue& result, const std::string& text) { RValue_SetStringCopy(&result, text.c_str()); }

// False when the save-area copy could not be opened.
bool HashSaveFile(Digest& digest, const char* name)
{
    char path[kPathSize];
    if (LoadSave_ResolveWritePath(path, sizeof path, name) != 0) return false;
    std::FILE* file = File_OpenUTF8(path, "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    long remaining = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    uint8_t piece[kFilePiece];
    while (remaining > 0) {
        const size_t got = std::fread(piece, 1, size_t(remaining < kFilePiece ? remaining : kFilePiece), file);
        if (got == 0) break;
        digest.Add(piece, uint32_t(got));
        remaining -= long(got);
    }
    std::fclose(file);
    return true;
}

bool HashBundleFile(Digest& digest, const char* name)
{
    char path[kPathSize];
    if (LoadSave_ResolveReadPath(path, sizeof path, name) != 0) return false;
    int size = 0;
    uint8_t* block = LoadSave_ReadWholeFile(path, &size);
    if (!block) return false;
    digest.Add(block, uint32_t(size));
    LoadSave_FreeBlock(block);
    return true;
}

void HashFile(RValue& result, const RValue* args, bool sha1)
{
    const char* name = Arg_GetString(args, 0);
    const bool inBundle = LoadSave_FileExists(name);
    const bool inSave = LoadSave_SaveFileExists(name);
    SetText(result, "");
    if (!inBundle && !inSave) return;
    Digest digest(sha1);
    if (!(inSave ? HashSaveFile(digest, name) : HashBundleFile(digest, name))) return;
    SetText(result, digest.Text());
}

void HashUtf8(RValue& result, const RValue* args, bool sha1)
{
    const char* text = Arg_GetString(args, 0);
    Digest digest(sha1);
    digest.Add(text, uint32_t(std::strlen(text)));
    SetText(result, digest.Text());
}

void HashUnicode(RValue& result, const RValue* args, bool sha1)
{
    const std::vector<uint8_t> bytes = Hash_UnicodeBytes(Arg_GetString(args, 0));
    Digest digest(sha1);
    digest.Add(bytes.data(), uint32_t(bytes.size()));
    SetText(result, digest.Text());
}

void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { HashUtf8(result, args, false); }
void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    HashUnicode(result, args, false);
}
void F_Md5File(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { HashFile(result, args, false); }
void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { HashUtf8(result, args, true); }
void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    HashUnicode(result, args, true);
}
void F_Sha1File(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { HashFile(result, args, true); }

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const int length = int(std::strlen(text));
    std::string out(size_t(4 * length / 3 + 4), '\0');
    const int written = Base64_Encode(text, length, out.data(), int(out.size()));
    out.resize(written < 0 ? 0 : size_t(written));
    SetText(result, out);
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const int capacity = 3 * int(std::strlen(text)) / 4 + 4;
    // One zero byte more than the decoder may fill: the result ends at the first zero.
    std::vector<uint8_t> out(size_t(capacity) + 1, 0);
    Base64_Decode(text, capacity, out.data(), false);
    SetText(result, reinterpret_cast<const char*>(out.data()));
}

} // namespace

std::vector<uint8_t> Hash_UnicodeBytes(const char* text)
{
    std::vector<uint8_t> bytes;
    auto unit = [&bytes](uint32_t u) {
        bytes.push_back(uint8_t(u & 0xFF));
        bytes.push_back(uint8_t((u >> 8) & 0xFF));
    };
    for (const char* p = text; p != nullptr;) {
        const uint32_t cp = UTF8_DecodeChar(&p);
        if (cp == 0) break;
        unit(cp & 0xFFFF);
        if (cp >= 0x10000) unit(cp >> 16);
    }
    return bytes;
}

void HashBuiltins_AddFunctions()
{
    Function_Add("base64_encode", F_Base64Encode, 1, false);
    Function_Add("base64_decode", F_Base64Decode, 1, false);
    Function_Add("md5_string_unicode", F_Md5StringUnicode, 1, false);
    Function_Add("md5_string_utf8", F_Md5StringUtf8, 1, false);
    Function_Add("md5_file", F_Md5File, 1, false);
    Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1, false);
    Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1, false);
    Function_Add("sha1_file", F_Sha1File, 1, false);
}
