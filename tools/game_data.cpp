// The game's data file from the game's registries: objects in name order, scripts and global
// scripts by their place in the function table (the code index the loaded game links).
#include "game_data.h"

#include <cstring>
#include <string>

#include "gamedata_writer.h"
#include "gamedata_writer_extensions.h"
#include "gamedata_writer_fonts.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_scripts.h"
#include "krs/registry.h"

namespace {

int32_t ObjectIndex(const char* name)
{
    const std::vector<krs::ObjectRecord>& objects = krs::ObjectTable();
    for (size_t i = 0; i < objects.size(); ++i)
        if (std::strcmp(objects[i].name, name) == 0) return int32_t(i);
    return -1;
}

std::vector<ObjectDesc> Objects()
{
    std::vector<ObjectDesc> objects;
    for (const krs::ObjectRecord& record : krs::ObjectTable()) {
        ObjectDesc desc;
        desc.name = record.name;
        desc.parent = record.parent != nullptr ? ObjectIndex(record.parent) : -1;
        desc.persistent = record.persistent;
        objects.push_back(desc);
    }
    const std::vector<krs::FunctionRecord>& table = krs::FunctionTable();
    for (size_t code = 0; code < table.size(); ++code) {
        const krs::FunctionRecord& f = table[code];
        if (f.shape != krs::Shape::Event) continue;
        const int32_t index = ObjectIndex(f.objectName);
        if (index >= 0) objects[size_t(index)].events.push_back({f.eventType, f.eventSubtype, int32_t(code)});
    }
    return objects;
}

std::vector<ScriptDesc> Scripts()
{
    std::vector<ScriptDesc> scripts;
    const std::vector<krs::FunctionRecord>& table = krs::FunctionTable();
    for (size_t code = 0; code < table.size(); ++code) {
        const krs::FunctionRecord& f = table[code];
        if (f.shape == krs::Shape::Script || f.shape == krs::Shape::Constructor)
            scripts.push_back({f.entryName, uint32_t(code), f.shape == krs::Shape::Constructor});
    }
    return scripts;
}

// The fonts the game's code names, each with placeholder glyphs (boxes for the
// printable ASCII characters, no atlas) until the game's own font data exists.
std::vector<FontDesc> Fonts()
{
    struct Named {
        const char* name;
        float size;
    };
    const Named named[] = {{"fntDefault", 12},       {"fntBig", 24},       {"fntTiny", 8},
                           {"fnt_asia_Default", 12}, {"fnt_asia_Big", 24}, {"fnt_asia_Tiny", 8}};
    std::vector<FontDesc> fonts;
    for (const Named& n : named) {
        FontDesc f;
        f.name = n.name;
        f.faceName = "Placeholder";
        f.size = n.size;
        f.first = 32, f.last = 127;
        f.glyphs = FontBoxGlyphs(32, 127, int16_t(n.size / 2), int16_t(n.size));
        fonts.push_back(f);
    }
    return fonts;
}

} // namespace

std::vector<uint8_t> BuildGameData()
{
    GameDataWriter writer;
    HeaderDesc header;
    header.fileName = "marrow_keep";
    header.projectName = "MarrowKeep";
    header.displayName = "Marrow Keep";
    header.windowWidth = 640;
    header.windowHeight = 360;
    header.roomOrder = {0};
    header.gameSpeed = 60.0f;
    WriteHeader(writer, header);
    OptionsDesc options;
    options.constants = {{"@@VersionMajor", "1"}, {"@@VersionMinor", "0"}};
    WriteOptions(writer, options);
    // The Steamworks package: the runtime's built-in module stands in for its library.
    ExtensionPackageDesc steam;
    steam.name = "Steamworks";
    steam.files.push_back(
        {"Steamworks.so",
         "",
         "",
         1,
         {{"steam_initialised", "", 0, 12, 2, {}}, {"steam_current_game_language", "", 1, 12, 1, {}}}});
    WriteExtensions(writer, {steam});
    WriteScripts(writer, Scripts());
    WriteObjects(writer, Objects(), header.version);
    WriteFonts(writer, Fonts(), header.version);
    WriteIdList(writer, "GLOB", krs::GlobalScriptOrder());
    return writer.Build();
}
