// Asynchronous buffer saves and loads over the async list. The file work runs
// on the main thread inside the async stage: the work hook does all of it at
// the first walk and marks the request ready, so the same walk delivers it.
// Save entries own a copy of their bytes taken at request time; load entries
// hold their buffer's in-use count until the completion gives it back.
#include "data/buffer_async.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/sandbox.h"
#include "data/temp_folders.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/errors.h"
#include "script/memory.h"

namespace {

// The open group and what was queued inside it.
struct GroupState {
    bool open = false;
    std::string name;
    AsyncBufferEntry* saves = nullptr;
    AsyncBufferEntry* loads = nullptr;
};
GroupState g_Group;

// Values kept for buffer_async_group_option; only "temprloc" changes behaviour here.
struct GroupOptions {
    std::string subtitle, slotTitle;
    std::string psTitleId, psFingerprint, ps5TitleId, ps5Fingerprint;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, vitaOutOfSpace = 0, accountIndex = -1, psCreateBackup = 0;
    bool ps5NoSpaceDialog = false, ps5RetryWhenNoSpace = false;
};
GroupOptions g_Options;

void FreeEntries(AsyncBufferEntry* entry)
{
    while (entry) {
        AsyncBufferEntry* next = entry->next;
        std::free(entry->name);
        std::free(entry->data);
        delete entry;
        entry = next;
    }
}

void DropPending()
{
    FreeEntries(g_Group.saves);
    FreeEntries(g_Group.loads);
    g_Group.saves = g_Group.loads = nullptr;
}

// Adds the entry to the open group's list; false when no group is open (the
// lists are empty then, so the entry makes a request of its own).
bool JoinOpenGroup(AsyncBufferEntry*& list, AsyncBufferEntry* entry)
{
    if (!g_Group.open) return false;
    entry->next = list;
    list = entry;
    return true;
}

int32_t CountEntries(const AsyncBufferEntry* entry)
{
    int32_t n = 0;
    for (; entry; entry = entry->next) ++n;
    return n;
}

// At least three characters and a drive form or a leading separator.
bool IsAbsoluteName(const char* name)
{
    if (std::strlen(name) < 3) return false;
    if (name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
    return name[0] == '\\' || name[0] == '/';
}

void SaveWork(ASYNC_SAVE_LOAD_REQ_CONTEXT* request)
{
    const char* group = request->groupName ? request->groupName : "";
    char folder[2048] = "";
    if (*group != '\0' && LoadSave_ResolveWritePath(folder, sizeof folder, group) != 0) folder[0] = '\0';
    for (AsyncBufferEntry* e = request->entries; e; e = e->next) {
        std::string target = e->name;
        if (!IsAbsoluteName(e->name) && folder[0] != '\0' && *group != '\0')
            target = std::string(folder) + "\\" + e->name;
        if (!LoadSave_WriteSaveFile(target.c_str(), e->data, e->size)) request->status = 0;
    }
}

void LoadWork(ASYNC_SAVE_LOAD_REQ_CONTEXT* request)
{
    const char* group = request->groupName ? request->groupName : "";
    for (AsyncBufferEntry* e = request->entries; e; e = e->next) {
        if (e->skip) continue;
        std::string target = e->name;
        if (!IsAbsoluteName(e->name) && *group != '\0') target = std::string(group) + "/" + e->name;
        int size = 0;
        uint8_t* block = LoadSave_ReadFile(target.c_str(), &size);
        if (!block) block = LoadSave_ReadFile(e->name, &size);
        if (!block) {
            request->status = 0;
            continue;
        }
        {
            MutexLock hold(Buffer_AllocLock());
            if (IBuffer* b = Buffer_Get(e->buffer))
                Buffer_CopyMemory(b, block, size, 0, e->size, e->offset, true, false, false);
        }
        LoadSave_FreeBlock(block);
    }
}

void SaveLoadWork(HTTP_REQ_CONTEXT* base)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (request->state == HTTP_REQ_CONTEXT::READY) return;
    if (request->isSave)
        SaveWork(request);
    else
        LoadWork(request);
    request->state = HTTP_REQ_CONTEXT::READY;
}

int32_t DefaultCompletion(HTTP_REQ_CONTEXT* base, int32_t* map)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (!request->isSave)
        for (AsyncBufferEntry* e = request->entries; e; e = e->next) Buffer_ReleaseInUse(e->buffer);
    *map = CreateDsMap(3, "id", double(request->id), nullptr, "status", double(request->status), nullptr, "error",
                       double(request->error), nullptr);
    return kSaveLoadEventSubtype;
}

int32_t MakeRequest(AsyncBufferEntry* entries, const char* group, bool isSave, bool fromGroup,
                    HTTP_REQ_CONTEXT::ProcessCallback process, void* platform)
{
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(entries, group ? group : "default", isSave, process, platform);
    request->fromGroup = fromGroup;
    const int32_t id = request->id;
    Async_AddRequestAtHead(request);
    return id;
}

// Step 4 of a load: a group mixing bundle files and save files is refused.
int32_t MakeLoadRequest(AsyncBufferEntry* entries, const char* group, bool fromGroup,
                        HTTP_REQ_CONTEXT::ProcessCallback process, void* platform)
{
    const int32_t count = CountEntries(entries);
    if (count > 1) {
        bool bundle = false;
        for (const AsyncBufferEntry* e = entries; e; e = e->next) {
            g_MainConsole->Output("LOAD: checking file %s\n", e->name);
            if (LoadSave_FileExists(e->name)) bundle = true;
        }
        if (bundle) {
            g_MainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 1);
            // The refused entries give their buffers back.
            for (const AsyncBufferEntry* e = entries; e; e = e->next) Buffer_ReleaseInUse(e->buffer);
            FreeEntries(entries);
            Code_RaiseError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    g_MainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 0);
    return MakeRequest(entries, group, false, fromGroup, process, platform);
}

char* CopyText(const char* text) { return text ? strdup(text) : nullptr; }

// A folder for the write allow-list must lie inside the save area or the temporary folder.
bool InsideWritableArea(const char* folder)
{
    namespace fs = std::filesystem;
    if (!folder || folder[0] != '/') return false;
    std::string path = fs::path(folder).lexically_normal().string();
    if (path.empty() || path.back() != '/') path += '/';
    for (const char* root : {GetSavePrePend(), TempFolder_Get()}) {
        if (!root || !*root) continue;
        std::string base = fs::path(root).lexically_normal().string();
        if (base.empty() || base.back() != '/') base += '/';
        if (path.compare(0, base.size(), base) == 0) return true;
    }
    return false;
}

} // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncBufferEntry* entries, const char* groupName, bool isSave,
                                                         ProcessCallback process, void* platform)
    : HTTP_REQ_CONTEXT(nullptr, 0, process ? process : DefaultCompletion, nullptr, nullptr), entries(entries),
      groupName(CopyText(groupName)), isSave(isSave), groupNameEmpty(!groupName || !*groupName), platform(platform)
{
    work = SaveLoadWork;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeEntries(entries);
    std::free(groupName);
}

int32_t Buffer_SaveAsync(int32_t buffer, const char* name, int32_t offset, int32_t size,
                         HTTP_REQ_CONTEXT::ProcessCallback process, void* user, void* platform, bool grouped,
                         const char* groupName)
{
    if (grouped && g_Group.loads) {
        Code_RaiseError("mixing async save and loads in the same group");
        return -1;
    }
    auto* entry = new AsyncBufferEntry;
    {
        MutexLock hold(Buffer_AllocLock());
        IBuffer* b = Buffer_Get(buffer);
        if (!b) {
            delete entry;
            Code_RaiseError("Illegal Buffer Index %d", buffer);
            return -1;
        }
        const int32_t used = b->usedSize;
        const int32_t start = offset < 0 ? 0 : offset > used ? used : offset;
        int32_t length = size;
        if (size < 0 || int64_t(start) + size > used) length = used - start;
        entry->data = static_cast<uint8_t*>(std::malloc(size_t(length > 0 ? length : 1)));
        if (length > 0) std::memcpy(entry->data, b->data + start, size_t(length));
        entry->size = length;
        entry->offset = start;
    }
    entry->buffer = buffer;
    entry->name = CopyText(name ? name : "");
    entry->user = user;
    if (grouped && JoinOpenGroup(g_Group.saves, entry)) return -1;
    return MakeRequest(entry, groupName, true, false, process, platform);
}

int32_t Buffer_LoadAsync(int32_t buffer, const char* name, int32_t bufferOffset, int32_t size,
                         HTTP_REQ_CONTEXT::ProcessCallback process, void* user, void* platform, bool grouped,
                         const char* groupName)
{
    if (grouped && g_Group.saves) {
        Code_RaiseError("mixing async save and loads in the same group");
        return -1;
    }
    {
        MutexLock hold(Buffer_AllocLock());
        IBuffer* b = Buffer_Get(buffer);
        if (!b) {
            Code_RaiseError("Illegal Buffer Index %d", buffer);
            return -1;
        }
        ++b->inUseCount;
    }
    auto* entry = new AsyncBufferEntry;
    entry->buffer = buffer;
    entry->name = CopyText(name ? name : "");
    entry->size = size;
    entry->offset = bufferOffset;
    entry->user = user;
    if (grouped && JoinOpenGroup(g_Group.loads, entry)) return -1;
    return MakeLoadRequest(entry, groupName, false, process, platform);
}

bool Buffer_IsGroupOpen() { return g_Group.open; }

void Buffer_AsyncGroupBegin(const char* name)
{
    if (g_Group.open) {
        Code_RaiseError("only one buffer group at a time");
        return;
    }
    const char* text = name ? name : "";
    if (std::strpbrk(text, " \t\r\n\\/") != nullptr) {
        Code_RaiseError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_Group.open = true;
    g_Group.name = text;
}

int32_t Buffer_AsyncGroupEnd()
{
    int32_t result = -1;
    if (!g_Group.open) {
        Code_RaiseError("no matching buffer_group_begin");
        return result;
    }
    if (!g_Group.loads && !g_Group.saves) {
        Code_RaiseError("no content in group to save");
        return result;
    }
    // The group closes before its request is made, also when the request is refused.
    AsyncBufferEntry* loads = g_Group.loads;
    AsyncBufferEntry* saves = g_Group.saves;
    const std::string name = g_Group.name;
    g_Group = GroupState{};
    g_Options.accountIndex = -1;
    if (loads)
        result = MakeLoadRequest(loads, name.c_str(), true, nullptr, nullptr);
    else
        result = MakeRequest(saves, name.c_str(), true, true, nullptr, nullptr);
    return result;
}

int32_t Buffer_AsyncGroupOption(const char* option, const char* text, double number)
{
    if (!option) return 0;
    const std::string value = text ? text : "";
    const std::string name = option;
    if (name == "subtitle") return g_Options.subtitle = value, 1;
    if (name == "slottitle") return g_Options.slotTitle = value, 1;
    if (name == "ps4_titleid") return g_Options.psTitleId = value, 1;
    if (name == "ps4_fingerprint") return g_Options.psFingerprint = value, 1;
    if (name == "ps5_titleid") return g_Options.ps5TitleId = value, 1;
    if (name == "ps5_fingerprint") return g_Options.ps5Fingerprint = value, 1;
    if (name == "showdialog") return g_Options.showDialog = number != 0, 1;
    if (name == "temprloc") {
        if (InsideWritableArea(text))
            LoadSave_AddAllowedPrefix(&g_pWriteAllowedPaths, text, true);
        else
            g_MainConsole->Output("temprloc %s is outside the save area and temporary folder; ignored\n",
                                  value.c_str());
        return 0;
    }
    const int32_t n = int32_t(number);
    if (name == "savepadindex")
        g_Options.savePadIndex = n;
    else if (name == "saveslotsize")
        g_Options.saveSlotSize = n;
    else if (name == "vita_outofspace_msg")
        g_Options.vitaOutOfSpace = n;
    else if (name == "accountindex")
        g_Options.accountIndex = n;
    else if (name == "ps_create_backup")
        g_Options.psCreateBackup = n;
    else if (name == "ps5_nospace_dialog")
        g_Options.ps5NoSpaceDialog = n != 0;
    else if (name == "ps5_retrysavewhennospace")
        g_Options.ps5RetryWhenNoSpace = n != 0;
    else
        g_MainConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    return 0;
}

void Buffer_ReleaseInUse(int32_t buffer)
{
    MutexLock hold(Buffer_AllocLock());
    int32_t highest = -1, capacity = 0;
    Buffer_CountLive(&highest, &capacity);
    if (buffer < 0 || buffer >= capacity) {
        g_MainConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", buffer);
        return;
    }
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        g_MainConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", buffer);
        return;
    }
    if (--b->inUseCount < 0) g_MainConsole->Output("Decrementing buffer ref count to less than zero\n");
}

void Buffer_AsyncReset()
{
    DropPending();
    g_Group = GroupState{};
    g_Options = GroupOptions{};
}
