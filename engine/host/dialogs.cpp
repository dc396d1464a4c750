// Script dialogs on the host side: caption, modal dialogs, the asynchronous queue and the
// file choosers, all shown through the platform dialog provider.
//
// Invariants: the queue's front is the request on screen; an answer is posted as its
// Dialog event, the request leaves the queue and the next one opens, in that order.
// Login passwords are wiped from every buffer here after the answer map is built.
#include "host/dialogs.h"

#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "data/ds_map.h"
#include "net/network.h"
#include "platform/dialog.h"

namespace {

constexpr size_t kResultBufferSize = 8194;
constexpr size_t kInitialNameSize = 260;

std::string g_Caption = "Made with Kelvrin";

enum class AsyncKind : uint8_t { Input, Question, Message, Login };

struct DialogRequestRecord {
    int32_t id;
    AsyncKind kind;
    std::string caption; // login: the user-name default
    std::string text;    // login: the password default
    std::string defaultText;
    bool shown = false;
};

std::deque<DialogRequestRecord> g_Queue; // oldest first

void Wipe(std::string& text)
{
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

// A default as the dialog's buffer holds it: at most 8,193 bytes.
std::string CutToResultBuffer(const char* text)
{
    if (text == nullptr) return std::string();
    return std::string(text, strnlen(text, kResultBufferSize - 1));
}

int32_t Enqueue(DialogRequestRecord record)
{
    Window_PrepareModal();
    record.id = Async_OpenEvent(1);
    const int32_t id = record.id;
    const bool wasEmpty = g_Queue.empty();
    g_Queue.push_back(std::move(record));
    if (wasEmpty) DialogQueue_ShowNext();
    return id;
}

DialogRequestRecord* FindRequest(int32_t id)
{
    for (DialogRequestRecord& record : g_Queue) {
        if (record.id == id) return &record;
    }
    return nullptr;
}

// The request leaves the queue and the next dialog opens before its event is seen.
void FinishRequest(int32_t id, int32_t map)
{
    for (auto it = g_Queue.begin(); it != g_Queue.end(); ++it) {
        if (it->id != id) continue;
        Wipe(it->text);
        g_Queue.erase(it);
        break;
    }
    DialogQueue_ShowNext();
    if (!Async_FinishEvent(id, map, kDialogEventSubtype)) Async_PostMapEvent(map, kDialogEventSubtype);
}

// Whether a path's last component already names an extension.
bool HasExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

std::string RunFileDialog(DialogKind kind, const char* filter, const char* initialName, const char* folder,
                          const char* title)
{
    Window_PrepareModal();
    std::string name = initialName ? std::string(initialName, strnlen(initialName, kInitialNameSize - 1)) : "";
    std::string extension = kind == DialogKind::SaveFile ? FileDialog_DefaultExtension(filter) : std::string();
    char* remembered = getcwd(nullptr, 0);

    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.defaultText = name.c_str();
    request.filter = filter ? filter : (kind == DialogKind::OpenFile ? "" : nullptr);
    request.folder = folder;
    request.defaultExtension = extension.empty() ? nullptr : extension.c_str();
    DialogAnswer answer;
    Dialog_GetBackend().RunDialog(request, answer);

    if (remembered != nullptr) {
        if (chdir(remembered) != 0) {
            // The folder went away while the dialog was open; nothing to restore.
        }
        std::free(remembered);
    }
    if (!answer.accepted || answer.text.empty()) return std::string();
    if (!extension.empty() && !HasExtension(answer.text)) answer.text += "." + extension;
    return answer.text;
}

} // namespace

void Dialog_SetCaption(const char* caption) { g_Caption = caption ? caption : ""; }
const char* Dialog_Caption() { return g_Caption.c_str(); }

void Window_PrepareModal() {}

bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string& answer)
{
    Window_PrepareModal();
    const std::string initial = CutToResultBuffer(defaultText);
    DialogRequest request;
    request.kind = DialogKind::Input;
    request.title = caption;
    request.text = prompt;
    request.defaultText = initial.c_str();
    DialogAnswer reply;
    Dialog_GetBackend().RunDialog(request, reply);
    if (!reply.accepted) return false;
    answer = std::move(reply.text);
    return true;
}

bool Dialog_Question(const char* caption, const char* text)
{
    Window_PrepareModal();
    DialogRequest request;
    request.kind = DialogKind::Question;
    request.title = caption;
    request.text = text;
    DialogAnswer reply;
    // Escape does not close a question: only Yes or No does.
    do {
        reply = DialogAnswer();
        Dialog_GetBackend().RunDialog(request, reply);
    } while (reply.dismissed);
    return reply.accepted;
}

double Dialog_ReadNumber(const char* text)
{
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    // Only a plain decimal form counts: no hexadecimal, infinity or NaN spellings.
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
            p = e;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

int32_t InputQueryAsync_Request(const char* caption, const char* prompt, const char* defaultText)
{
    return Enqueue({0, AsyncKind::Input, caption ? caption : "", prompt ? prompt : "", CutToResultBuffer(defaultText)});
}

int32_t QuestionAsync_Request(const char* caption, const char* text)
{
    return Enqueue({0, AsyncKind::Question, caption ? caption : "", text ? text : "", std::string()});
}

int32_t MessageAsync_Request(const char* caption, const char* text)
{
    return Enqueue({0, AsyncKind::Message, caption ? caption : "", text ? text : "", std::string()});
}

int32_t LoginAsync_Request(const char* userName, const char* password)
{
    return Enqueue({0, AsyncKind::Login, CutToResultBuffer(userName), CutToResultBuffer(password), std::string()});
}

void DialogQueue_ShowNext()
{
    if (g_Queue.empty()) return;
    DialogRequestRecord& record = g_Queue.front();
    if (record.shown) return;
    record.shown = true;
    DialogRequest request;
    switch (record.kind) {
    case AsyncKind::Input:
        request.kind = DialogKind::Input;
        request.title = record.caption.c_str();
        request.text = record.text.c_str();
        request.defaultText = record.defaultText.c_str();
        break;
    case AsyncKind::Question:
        request.kind = DialogKind::Question;
        request.title = record.caption.c_str();
        request.text = record.text.c_str();
        break;
    case AsyncKind::Message:
        request.kind = DialogKind::Message;
        request.title = record.caption.c_str();
        request.text = record.text.c_str();
        break;
    case AsyncKind::Login:
        request.kind = DialogKind::Login;
        request.title = "Login";
        request.defaultText = record.caption.c_str();
        request.password = record.text.c_str();
        break;
    }
    if (!Dialog_GetBackend().BeginModeless(request)) {
        // A dialog that cannot be shown answers as cancelled so the queue moves on.
        if (record.kind == AsyncKind::Login) {
            std::string empty;
            DialogAsync_DeliverLogin(record.id, 0, empty);
        } else {
            DialogAsync_Deliver(record.id, record.kind == AsyncKind::Message ? 1 : 0, std::string());
        }
    }
}

void DialogAsync_Poll()
{
    if (g_Queue.empty() || !g_Queue.front().shown) return;
    DialogAnswer answer;
    if (!Dialog_GetBackend().PollModeless(answer)) return;
    DialogRequestRecord& record = g_Queue.front();
    // Questions and messages close only through their buttons: show them again.
    if (answer.dismissed && (record.kind == AsyncKind::Question || record.kind == AsyncKind::Message)) {
        record.shown = false;
        DialogQueue_ShowNext();
        return;
    }
    switch (record.kind) {
    case AsyncKind::Input:
        DialogAsync_Deliver(record.id, answer.accepted ? 1 : 0, answer.accepted ? answer.text : "");
        break;
    case AsyncKind::Question:
        DialogAsync_Deliver(record.id, answer.accepted ? 1 : 0, answer.accepted ? "1" : "");
        break;
    case AsyncKind::Message: DialogAsync_Deliver(record.id, 1, "OK"); break;
    case AsyncKind::Login: {
        std::string joined;
        int32_t length = 0;
        if (answer.accepted) {
            length = int32_t(answer.text.size());
            joined = answer.text + "#" + answer.password;
        }
        Wipe(answer.password);
        DialogAsync_DeliverLogin(record.id, length, joined);
        break;
    }
    }
}

void DialogAsync_Deliver(int32_t id, int32_t status, const std::string& answer)
{
    DialogRequestRecord* record = FindRequest(id);
    if (record == nullptr) return;
    int32_t map = -1;
    if (record->kind == AsyncKind::Message) {
        map = CreateDsMap(2, "id", double(id), nullptr, "status", 1.0, nullptr);
    } else {
        map = CreateDsMap(4, "id", double(id), nullptr, "result", 0.0, answer.c_str(), "value",
                          Dialog_ReadNumber(answer.c_str()), nullptr, "status", double(status), nullptr);
    }
    FinishRequest(id, map);
}

void DialogAsync_DeliverLogin(int32_t id, int32_t userNameLength, std::string& joined)
{
    DialogRequestRecord* record = FindRequest(id);
    if (record == nullptr) {
        Wipe(joined);
        return;
    }
    // The split goes by the user name's length, so a "#" in either text stays whole.
    const size_t length = std::min(size_t(userNameLength < 0 ? 0 : userNameLength), joined.size());
    std::string userName = joined.substr(0, length);
    std::string password = length < joined.size() ? joined.substr(length + 1) : std::string();
    const double status = length == 0 ? 0.0 : double(length + 1);
    const int32_t map = CreateDsMap(4, "id", double(id), nullptr, "username", 0.0, userName.c_str(), "password", 0.0,
                                    password.c_str(), "status", status, nullptr);
    Wipe(password);
    Wipe(joined);
    Wipe(record->caption);
    FinishRequest(id, map);
}

int32_t DialogQueue_Count() { return int32_t(g_Queue.size()); }

void DialogQueue_Clear()
{
    for (DialogRequestRecord& record : g_Queue) Wipe(record.text);
    g_Queue.clear();
}

std::string FileDialog_DefaultExtension(const char* filter)
{
    if (filter == nullptr) return std::string();
    const char* bar = std::strchr(filter, '|');
    if (bar == nullptr) return std::string();
    const char* dot = std::strchr(bar + 1, '.');
    if (dot == nullptr) return std::string();
    const char* end = dot + 1;
    while (*end != '\0' && *end != '|' && *end != ';') ++end;
    return std::string(dot + 1, end);
}

std::string FileDialog_Open(const char* filter, const char* initialName, const char* folder, const char* title)
{
    return RunFileDialog(DialogKind::OpenFile, filter, initialName, folder, title);
}

std::string FileDialog_Save(const char* filter, const char* initialName, const char* folder, const char* title)
{
    return RunFileDialog(DialogKind::SaveFile, filter, initialName, folder, title);
}
