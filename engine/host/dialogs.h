// Script dialogs on the host side: the dialog caption, the modal message, question and
// input dialogs, the queue of asynchronous dialogs and the file choosers.
//
// Invariants: only the oldest queued asynchronous request is on screen; its answer is
// posted as one Dialog async event (subtype 63) in request order, and the next request
// opens before that event is dispatched. A modal dialog never answers a queued request.
// Passwords are wiped from every buffer once their answer map is built, and never logged.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kDialogEventSubtype = 63;

// The caption that titles the message, question and input dialogs.
void Dialog_SetCaption(const char* caption);
const char* Dialog_Caption();

// Called before every modal dialog; nothing is needed on this platform.
void Window_PrepareModal();

// Modal input dialog: true on OK, with the answer stored; false leaves it alone.
bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string& answer);
// Modal question: true for Yes.
bool Dialog_Question(const char* caption, const char* text);

// A text read as a number: leading blanks skipped, then its leading decimal number
// (sign, fraction, exponent); 0 when it does not begin with one.
double Dialog_ReadNumber(const char* text);

// Asynchronous requests; each answers its request id.
int32_t InputQueryAsync_Request(const char* caption, const char* prompt, const char* defaultText);
int32_t QuestionAsync_Request(const char* caption, const char* text);
int32_t MessageAsync_Request(const char* caption, const char* text);
int32_t LoginAsync_Request(const char* userName, const char* password);
// Opens the dialog of the oldest queued request (nothing when none is queued).
void DialogQueue_ShowNext();
// Once a frame: takes the on-screen dialog's answer, if it has one, to its request.
void DialogAsync_Poll();
// Hand an answer to a request; an id no longer queued is discarded.
void DialogAsync_Deliver(int32_t id, int32_t status, const std::string& answer);
// The joined login answer: user name, "#", password; userNameLength splits it.
void DialogAsync_DeliverLogin(int32_t id, int32_t userNameLength, std::string& joined);
// Requests waiting or on screen.
int32_t DialogQueue_Count();
// Drops every queued request (game end, tests).
void DialogQueue_Clear();

// The file choosers: the chosen UTF-8 path, or an empty text when cancelled. Folder and
// title may be null. The process's current folder is the same afterwards.
std::string FileDialog_Open(const char* filter, const char* initialName, const char* folder, const char* title);
std::string FileDialog_Save(const char* filter, const char* initialName, const char* folder, const char* title);
// The save chooser's default extension: the text after the first "." that follows the
// first "|" of the filter, to the end of that pattern; empty when there is none.
std::string FileDialog_DefaultExtension(const char* filter);
