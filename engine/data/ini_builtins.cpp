// The INI builtins over one current IniFile.
#include "data/ini_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/ini_file.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

IniFile* g_current = nullptr;

const char kReadError[] = "Trying to read from undefined INI file";
const char kChangeError[] = "Trying to change undefined INI file";
const char kWriteError[] = "Trying to write to undefined INI file";

// Section, key and text arguments are read as strings; other values by their text form.
std::string Text(int32_t argc, RValue* args, int32_t index)
{
    if (index >= argc) return std::string();
    const RValue* v = &args[index];
    if ((v->kind & KIND_MASK) == VALUE_STRING) {
        const char* text = RValue_StringText(v);
        return text != nullptr ? text : "";
    }
    TextBuffer buffer;
    TextBuffer_AppendValue(&buffer, v);
    std::string out = buffer.data != nullptr ? std::string(buffer.data, size_t(buffer.length)) : std::string();
    TextBuffer_Free(&buffer);
    return out;
}

// Writes the current file when dirty and lets it go.
void CloseCurrent()
{
    if (g_current == nullptr) return;
    delete[] g_current->Serialise();
    delete g_current;
    g_current = nullptr;
}

} // namespace

IniFile* Ini_Current() { return g_current; }

void Ini_DropCurrent()
{
    delete g_current;
    g_current = nullptr;
}

void F_IniOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const std::string name = Text(argc, args, 0);
    if (name.empty()) return;
    CloseCurrent();
    g_current = new IniFile(name.c_str(), false, false);
    g_current->Parse(); // a missing file leaves it empty
}

void F_IniOpenFromString(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const std::string text = Text(argc, args, 0);
    CloseCurrent();
    g_current = IniFile::OpenFromString(text.c_str());
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_current == nullptr) {
        RValue_SetStringCopy(&result, "");
        return;
    }
    char* text = g_current->Serialise();
    RValue_SetStringCopy(&result, text);
    delete[] text;
    delete g_current;
    g_current = nullptr;
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kReadError);
        return;
    }
    const IniPair* pair = g_current->FindKey(Text(argc, args, 0).c_str(), Text(argc, args, 1).c_str());
    RValue_SetStringCopy(&result, pair != nullptr ? pair->value.c_str() : Text(argc, args, 2).c_str());
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const double fallback = argc > 2 ? RValue_ToReal(&args[2]) : 0.0;
    if (g_current == nullptr) {
        RValue_AssignReal(&result, fallback);
        Code_RaiseErrorText(kReadError);
        return;
    }
    const IniPair* pair = g_current->FindKey(Text(argc, args, 0).c_str(), Text(argc, args, 1).c_str());
    RValue_AssignReal(&result, pair != nullptr ? std::strtod(pair->value.c_str(), nullptr) : fallback);
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kWriteError);
        return;
    }
    const std::string section = Text(argc, args, 0), key = Text(argc, args, 1), value = Text(argc, args, 2);
    if (section != "SYSTEM_COMMAND" && !IniFile::CanHoldValue(value.c_str())) {
        Code_RaiseError("ini_write_string: the value for key \"%s\" in section \"%s\" holds a double quote or a line "
                        "break, which an INI file cannot hold; nothing was written",
                        key.c_str(), section.c_str());
        return;
    }
    g_current->WriteKey(section.c_str(), key.c_str(), value.c_str());
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kWriteError);
        return;
    }
    char number[512];
    std::snprintf(number, sizeof number, "%f", argc > 2 ? RValue_ToReal(&args[2]) : 0.0);
    g_current->WriteKey(Text(argc, args, 0).c_str(), Text(argc, args, 1).c_str(), number);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kReadError);
        return;
    }
    const bool found = g_current->FindKey(Text(argc, args, 0).c_str(), Text(argc, args, 1).c_str()) != nullptr;
    RValue_AssignReal(&result, found ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kReadError);
        return;
    }
    RValue_AssignReal(&result, g_current->FindSection(Text(argc, args, 0).c_str()) != nullptr ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kChangeError);
        return;
    }
    g_current->DeleteKey(Text(argc, args, 0).c_str(), Text(argc, args, 1).c_str());
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_current == nullptr) {
        Code_RaiseErrorText(kChangeError);
        return;
    }
    g_current->DeleteSection(Text(argc, args, 0).c_str());
}

void Ini_AddFunctions()
{
    Function_Add("ini_open", F_IniOpen, 1, false);
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, false);
    Function_Add("ini_close", F_IniClose, 0, false);
    Function_Add("ini_read_string", F_IniReadString, 3, false);
    Function_Add("ini_read_real", F_IniReadReal, 3, false);
    Function_Add("ini_write_string", F_IniWriteString, 3, false);
    Function_Add("ini_write_real", F_IniWriteReal, 3, false);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, false);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, false);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, false);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, false);
}
