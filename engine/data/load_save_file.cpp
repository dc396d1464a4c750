// The buffered file layer: whole-file reads at open, write-back into the save area at close.
//
// A record's buffer keeps one zero byte after its size at all times (the sized constructor and
// every growth zero-fill, and no write reaches past the size), which the number parser leans on.
#include "data/load_save_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "data/sandbox.h"

namespace {

bool Has(const char* mode, char letter) { return std::strchr(mode, letter) != nullptr; }

// A grow buffer of alignment 1 holding a copy of the bytes, its used size the length.
IBuffer* BufferOver(const void* bytes, int32_t length)
{
    auto* buffer = new Buffer_Standard(length, BUFFER_GROW, 1);
    if (length > 0 && buffer->data != nullptr) std::memcpy(buffer->data, bytes, size_t(length));
    buffer->usedSize = buffer->size;
    return buffer;
}

bool StartsWithByteOrderMark(const IBuffer* buffer)
{
    const uint8_t* d = buffer->data;
    return buffer->size > 2 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF;
}

} // namespace

LoadSaveFile* LoadSaveFile_Open(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr) return nullptr;
    const bool text = Has(mode, 't');
    LoadSaveFile* file = nullptr;
    if (Has(mode, 'r') || Has(mode, 'a')) {
        int32_t length = 0;
        uint8_t* block = LoadSave_ReadBundleFile(name, &length);
        if (block == nullptr) block = LoadSave_ReadSaveFile(name, &length);
        if (block != nullptr) {
            file = new LoadSaveFile;
            file->data = BufferOver(block, length);
            LoadSave_FreeBlock(block);
            if (text && StartsWithByteOrderMark(file->data)) file->data->cursor = 3;
        }
    }
    if (Has(mode, 'w') || Has(mode, 'a') || Has(mode, '+')) {
        if (file == nullptr) {
            file = new LoadSaveFile;
            file->data = new Buffer_Standard(0, BUFFER_GROW, 1);
        } else if (Has(mode, 'a')) {
            file->data->Seek(2, 0);
        }
        IBuffer* b = file->data;
        if (b->usedSize < b->cursor) b->usedSize = b->cursor < b->size ? b->cursor : b->size;
        file->writeBackPath = name;
        file->writeBack = 1;
    }
    if (file != nullptr) file->textMode = text;
    return file;
}

LoadSaveFile* LoadSaveFile_FromBytes(const void* bytes, int32_t length)
{
    auto* file = new LoadSaveFile;
    file->data = BufferOver(bytes, length > 0 ? length : 0);
    return file;
}

bool LoadSaveFile_Close(LoadSaveFile* file)
{
    if (file == nullptr) return false;
    bool written = false;
    if (file->writeBack == 1 && !file->writeBackPath.empty())
        written = file->data->Save(file->writeBackPath.c_str(), 0, file->data->usedSize);
    delete file->data;
    delete file;
    return written;
}

char LoadSaveFile_GetChar(LoadSaveFile* file)
{
    IBuffer* b = file->data;
    if (b->cursor >= b->size) {
        if (b->cursor < 0x7FFFFFFF) ++b->cursor;
        return kLoadSaveFileEnd;
    }
    return char(b->data[b->cursor++]);
}

int32_t LoadSaveFile_PutString(LoadSaveFile* file, const char* text)
{
    if (text == nullptr || *text == '\0') return 0;
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
        out += *p;
    }
    return file->data->WriteRaw(out.data(), 1, int32_t(out.size()));
}

int32_t LoadSaveFile_Read(void* out, int32_t elementSize, int32_t count, LoadSaveFile* file)
{
    return file->data->ReadRaw(out, elementSize, count);
}

int32_t LoadSaveFile_Write(const void* bytes, int32_t elementSize, int32_t count, LoadSaveFile* file)
{
    return file->data->WriteRaw(bytes, elementSize, count);
}

int32_t LoadSaveFile_ReadNumber(LoadSaveFile* file, double* out)
{
    IBuffer* b = file->data;
    int32_t at = b->cursor < 0 ? 0 : b->cursor;
    if (at >= b->size) {
        *out = 0;
        return 0;
    }
    const int32_t start = at;
    while (at < b->size && std::isspace(b->data[at]) != 0) ++at;
    // The zero byte after the data ends the parse.
    const char* from = reinterpret_cast<const char*>(b->data + at);
    char* end = nullptr;
    const double value = std::strtod(from, &end);
    *out = end != from ? value : 0.0;
    b->cursor = at + int32_t(end - from);
    return b->cursor - start;
}

int32_t LoadSaveFile_Seek(LoadSaveFile* file, int32_t offset, int32_t origin)
{
    if (origin >= 0 && origin <= 2) return file->data->Seek(origin, offset);
    return file->data->cursor;
}

int32_t LoadSaveFile_Tell(const LoadSaveFile* file) { return file->data->cursor; }

int32_t LoadSaveFile_Size(const LoadSaveFile* file) { return file->data->size; }

bool LoadSaveFile_IsEOF(const LoadSaveFile* file) { return file->data->cursor >= file->data->size; }

bool LoadSaveFile_IsEOL(const LoadSaveFile* file)
{
    const IBuffer* b = file->data;
    if (b->cursor >= b->size || b->cursor < 0) return true;
    const uint8_t c = b->data[b->cursor];
    return c == '\r' || c == '\n';
}
