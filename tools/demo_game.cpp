#include "demo_game.h"

#include <string>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "gamedata_writer_audio.h"
#include "gamedata_writer_backgrounds.h"
#include "gamedata_writer_fonts.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_particles.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_shaders.h"
#include "gamedata_writer_sequences.h"
#include "gamedata_writer_sprites.h"
#include "gamedata_writer_vari.h"
#include "instances/events.h"
#include "sdf_shaders.h"

namespace {

using Asm = BytecodeAssembler;

// Code whose x reads and writes are listed for the variable chunk to resolve.
struct DemoCode {
    Asm code;
    std::vector<int32_t> xAt; // byte offsets of the instructions that name x
    std::vector<int32_t> yAt; // the same for y
    int32_t globalAt = -1;    // byte offset of the pop that names the demo's global
};

DemoCode SetX(int16_t value)
{
    DemoCode d;
    d.code.PushImmediate(value).Conv(BT_INT, BT_VARIABLE);
    d.xAt.push_back(d.code.Here());
    d.code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(0));
    d.code.Exit();
    return d;
}

DemoCode SetY(int16_t value)
{
    DemoCode d;
    d.code.PushImmediate(value).Conv(BT_INT, BT_VARIABLE);
    d.yAt.push_back(d.code.Here());
    d.code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(0));
    d.code.Exit();
    return d;
}

DemoCode AddToX(int16_t step)
{
    DemoCode d;
    d.xAt.push_back(d.code.Here());
    d.code.PushVar(INSTANCE_SELF, Asm::VarRef(0)).PushImmediate(step).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    d.xAt.push_back(d.code.Here());
    d.code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(0));
    d.code.Exit();
    return d;
}

// global.<variable> = value; the pop is listed for the variable chunk.
DemoCode SetGlobal(int16_t value)
{
    DemoCode d;
    d.code.PushDouble(value);
    d.globalAt = d.code.Here();
    d.code.Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_GLOBAL, Asm::VarRef(0));
    d.code.Exit();
    return d;
}

// The tile sets' picture: DEMO_TILE_COUNT bordered tiles in a row, RGBA.

// The banner: a group with a graphic of the square fading in by a real track, a message at the
// end, and the step event bound to nothing (the name finds no function).
SequenceDesc DemoBannerSequence()
{
    SequenceDesc banner;
    banner.name = DEMO_SEQUENCE_BANNER_NAME;
    banner.length = DEMO_SEQUENCE_BANNER_LENGTH;
    banner.width = 640, banner.height = 360;
    SeqTrackDesc square;
    square.typeName = "KVGraphicTrack";
    square.name = "square";
    SeqKeyDesc sprite;
    sprite.value = DEMO_SPRITE_SQUARE;
    square.keyframes = {{0, DEMO_SEQUENCE_BANNER_LENGTH, 0, 0, {sprite}}};
    SeqTrackDesc alpha;
    alpha.typeName = "KVRealTrack";
    alpha.name = "image_alpha";
    alpha.interpolation = 1;
    SeqKeyDesc fade;
    fade.real = 1;
    fade.embedCurve = true;
    fade.curve.channels = {{"fade", 0, 16, {{0, 0}, {1, 1}}}};
    alpha.keyframes = {{0, DEMO_SEQUENCE_BANNER_LENGTH, 0, 0, {fade}}};
    square.subTracks = {alpha};
    SeqTrackDesc group;
    group.name = "banner";
    group.subTracks = {square};
    banner.tracks = {group};
    SeqEventKeyframeDesc end;
    end.frame = DEMO_SEQUENCE_BANNER_LENGTH;
    end.messages = {{0, {"banner_done"}}};
    banner.messageKeyframes = {end};
    banner.eventFunctions = {{3, "no_such_function"}};
    return banner;
}

std::vector<uint8_t> TilePicture()
{
    const int32_t step = DEMO_TILE_SIZE + 2 * DEMO_TILE_BORDER;
    const int32_t width = step * DEMO_TILE_COUNT, height = step;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t tile = x / step;
            const uint32_t c = DemoTilePixel(tile, x % step - DEMO_TILE_BORDER, y - DEMO_TILE_BORDER);
            if (tile == 0) continue;
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 0xFF;
        }
    return pixels;
}

// The square's page, the tiles' page, their page entries, the sprite and the tile sets.
void WritePictures(GameDataWriter& writer)
{
    const int16_t n = int16_t(DEMO_SQUARE_SIZE);
    TexturePageDesc page;
    page.sourceWidth = page.sourceHeight = page.targetWidth = page.targetHeight = n;
    page.boundingWidth = page.boundingHeight = n;
    const int16_t tw = int16_t((DEMO_TILE_SIZE + 2 * DEMO_TILE_BORDER) * DEMO_TILE_COUNT);
    const int16_t th = int16_t(DEMO_TILE_SIZE + 2 * DEMO_TILE_BORDER);
    TexturePageDesc untrimmed;
    untrimmed.sourceWidth = untrimmed.targetWidth = untrimmed.boundingWidth = tw;
    untrimmed.sourceHeight = untrimmed.targetHeight = untrimmed.boundingHeight = th;
    untrimmed.texture = 1;
    TexturePageDesc trimmed = untrimmed;
    trimmed.boundingHeight = int16_t(th + DEMO_TILE_TRIMMED_EXTRA_ROWS);
    const std::vector<FilePlace> entries = WriteTexturePages(writer, {page, untrimmed, trimmed});
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < DEMO_SQUARE_SIZE * DEMO_SQUARE_SIZE; ++i)
        pixels.insert(pixels.end(), std::begin(DEMO_SQUARE_RGBA), std::end(DEMO_SQUARE_RGBA));
    TextureDesc texture;
    texture.width = texture.height = DEMO_SQUARE_SIZE;
    texture.image = EncodePNG(DEMO_SQUARE_SIZE, DEMO_SQUARE_SIZE, pixels);
    TextureDesc tiles;
    tiles.width = tw, tiles.height = th;
    tiles.image = EncodePNG(tw, th, TilePicture());
    WriteTextures(writer, {texture, tiles});
    SpriteDesc square;
    square.name = "spr_square";
    square.width = square.height = DEMO_SQUARE_SIZE;
    square.bboxRight = square.bboxBottom = DEMO_SQUARE_SIZE - 1;
    square.bboxMode = 1;      // full image
    square.collisionKind = 0; // its box
    square.xOrigin = square.yOrigin = DEMO_SQUARE_SIZE / 2;
    square.frames = {entries[0]};
    WriteSprites(writer, {square});
    BackgroundDesc set;
    set.tileWidth = set.tileHeight = DEMO_TILE_SIZE;
    set.borderX = set.borderY = DEMO_TILE_BORDER;
    set.columns = DEMO_TILE_COUNT;
    set.framesPerTile = 1;
    set.tileCount = DEMO_TILE_COUNT;
    for (int32_t t = 0; t < DEMO_TILE_COUNT; ++t) set.tileIds.push_back(uint32_t(t));
    BackgroundDesc a = set, b = set;
    a.name = "ts_untrimmed", a.pageEntry = entries[1];
    b.name = "ts_trimmed", b.pageEntry = entries[2];
    WriteBackgrounds(writer, {a, b});
    FontDesc digits;
    digits.name = "fnt_digits";
    digits.faceName = "Demo Digits";
    digits.size = 12;
    digits.first = '0', digits.last = '9';
    digits.pageEntry = entries[0];
    digits.glyphs = FontBoxGlyphs('0', '9', 1, int16_t(DEMO_SQUARE_SIZE));
    WriteFonts(writer, {digits});
}

// The keep's particle system asset and its three emitter templates.
void WriteParticles(GameDataWriter& writer)
{
    ParticleEmitterDesc disks;
    disks.name = "disks";
    disks.mode = 0; // a stream, every step
    disks.number = 1;
    disks.regionShape = 1;
    disks.width = disks.height = 40;
    disks.shape = 1;
    disks.colour[0] = 0xFF2080F0u, disks.colour[1] = 0xFF20C0F0u, disks.colour[2] = 0x002020A0u;
    disks.lifeMin = 30, disks.lifeMax = 40;
    disks.sizeXMin = disks.sizeYMin = 0.2f, disks.sizeXMax = disks.sizeYMax = 0.3f;
    disks.speedMin = 0.5f, disks.speedMax = 1;
    disks.dirMax = 360;
    ParticleEmitterDesc squares;
    squares.name = "squares";
    squares.mode = 1; // one burst at once
    squares.number = 5;
    squares.width = squares.height = 30;
    squares.sprite = DEMO_SPRITE_SQUARE;
    squares.lifeMin = squares.lifeMax = 60;
    squares.sizeXMin = squares.sizeXMax = squares.sizeYMin = squares.sizeYMax = 0.5f;
    squares.speedMin = squares.speedMax = 0.3f;
    squares.dirMin = squares.dirMax = 90;
    squares.angMin = 0, squares.angMax = 45;
    ParticleEmitterDesc flares;
    flares.name = "flares";
    flares.mode = 0;
    flares.number = 0.5f;
    flares.width = flares.height = 20;
    flares.shape = 8;
    flares.additive = true;
    flares.colour[0] = flares.colour[1] = 0xFFF08040u, flares.colour[2] = 0x00F08040u;
    flares.lifeMin = flares.lifeMax = 20;
    flares.sizeXMin = flares.sizeXMax = flares.sizeYMin = flares.sizeYMax = 0.4f;
    WriteParticleEmitters(writer, {disks, squares, flares});
    ParticleSystemDesc sparks;
    sparks.name = "ps_sparks";
    sparks.emitters = {0, 1, 2};
    WriteParticleSystems(writer, {sparks});
}

// A tilemap layer of the demo's cells: one literal run.
RoomLayerDesc TileLayer(const char* name, int32_t id, int32_t tileset, float y)
{
    RoomLayerDesc l;
    l.name = name;
    l.id = id;
    l.type = 4;
    l.depth = 50;
    l.x = DEMO_TILE_LAYER_X, l.y = y;
    l.tileset = tileset;
    l.tilesWide = DEMO_TILEMAP_WIDTH, l.tilesHigh = DEMO_TILEMAP_HEIGHT;
    l.tileStream.push_back(uint8_t(std::size(DEMO_TILEMAP_CELLS)));
    for (uint32_t cell : DEMO_TILEMAP_CELLS)
        for (int k = 0; k < 4; ++k) l.tileStream.push_back(uint8_t(cell >> (8 * k)));
    return l;
}

} // namespace

uint32_t DemoTilePixel(int32_t tile, int32_t x, int32_t y)
{
    if (tile <= 0 || tile >= DEMO_TILE_COUNT) return 0;
    if (x < 0 || y < 0 || x >= DEMO_TILE_SIZE || y >= DEMO_TILE_SIZE) return 0xFF00FF;
    static const uint32_t kQuarters[DEMO_TILE_COUNT - 1][4] = {{0xE02020, 0x20C020, 0x2040E0, 0xF0F0F0},
                                                               {0xF0E040, 0x40E0E0, 0x802080, 0x606060},
                                                               {0xA05010, 0x10A050, 0x5010A0, 0xC0C000}};
    const int32_t half = DEMO_TILE_SIZE / 2;
    return kQuarters[tile - 1][(y >= half ? 2 : 0) + (x >= half ? 1 : 0)];
}

std::vector<uint8_t> BuildDemoGame()
{
    GameDataWriter writer;
    HeaderDesc header;
    header.fileName = "demo";
    header.projectName = "MarrowKeep";
    header.displayName = "Marrow Keep";
    header.windowWidth = 640;
    header.windowHeight = 360;
    header.roomOrder = {DEMO_ROOM_KEEP, DEMO_ROOM_YARD};
    header.lastInstanceId = DEMO_YARD_RUNNER_ID;
    header.gameSpeed = 60.0f;
    WriteHeader(writer, header);
    OptionsDesc options;
    options.constants = {{"@@VersionMajor", "0"}, {"@@VersionMinor", "1"}};
    WriteOptions(writer, options);

    const DemoCode codes[] = {
        SetX(16), AddToX(1), AddToX(2), SetX(40), SetGlobal(DEMO_YARD_CODE_VALUE), SetY(DEMO_YARD_RUNNER_PRE_Y)};
    const char* names[] = {"krs_Object_obj_walker_Create_0", "krs_Object_obj_walker_Step_0",
                           "krs_Object_obj_runner_Step_0",   "krs_RoomCC_rm_yard_walker",
                           "krs_RoomCC_rm_yard_Create",      "krs_RoomPreCC_rm_yard_runner"};
    std::vector<CodeEntryDesc> entries;
    for (size_t i = 0; i < std::size(codes); ++i) entries.push_back(codes[i].code.Entry(names[i]));
    const std::vector<FilePlace> starts = WriteCode(writer, entries, true);
    VariableDesc x{"x", -1, -1, {}};
    for (size_t i = 0; i < std::size(codes); ++i)
        for (int32_t at : codes[i].xAt) x.occurrences.push_back({starts[i].chunk, starts[i].offset + uint32_t(at)});
    VariableDesc y{"y", -1, -1, {}};
    for (size_t i = 0; i < std::size(codes); ++i)
        for (int32_t at : codes[i].yAt) y.occurrences.push_back({starts[i].chunk, starts[i].offset + uint32_t(at)});
    VariablesDesc variables;
    VariableDesc visits{DEMO_GLOBAL_NAME, -1, -1, {}};
    for (size_t i = 0; i < std::size(codes); ++i)
        if (codes[i].globalAt >= 0)
            visits.occurrences.push_back({starts[i].chunk, starts[i].offset + uint32_t(codes[i].globalAt)});
    variables.declaredCount = 1; // the first variable is the declared global
    variables.variables = {visits, x, y};
    WriteVariables(writer, variables);
    WritePictures(writer);
    // Distance-field fonts draw through these.
    WriteShaders(writer, SdfFontShaderDescs());
    WriteParticles(writer);

    ObjectDesc walker;
    walker.name = "obj_walker";
    walker.spriteWord = DEMO_SPRITE_SQUARE;
    walker.events = {{EVENT_CREATE, 0, 0}, {EVENT_STEP, EVENT_STEP_NORMAL, 1}};
    ObjectDesc runner;
    runner.name = "obj_runner";
    runner.parent = DEMO_OBJECT_WALKER;
    runner.events = {{EVENT_STEP, EVENT_STEP_NORMAL, 2}};
    WriteObjects(writer, {walker, runner}, header.version);

    RoomDesc keep;
    keep.name = "rm_keep";
    keep.width = 640, keep.height = 360;
    keep.placed = {{32, 48, DEMO_OBJECT_WALKER, DEMO_KEEP_WALKER_ID}};
    keep.creationOrder = {DEMO_KEEP_WALKER_ID};
    RoomLayerDesc background;
    background.name = "Background";
    background.id = DEMO_KEEP_BACKGROUND_LAYER_ID;
    background.type = 1;
    background.depth = 100;
    // Visible, not foreground, no sprite, not tiled or stretched, the colour, image 0 at speed 1 per second.
    background.background = {RoomWord::U(1),
                             RoomWord::U(0),
                             RoomWord::I(-1),
                             RoomWord::U(0),
                             RoomWord::U(0),
                             RoomWord::U(0),
                             RoomWord::U(DEMO_KEEP_BACKGROUND_COLOUR),
                             RoomWord::F(0),
                             RoomWord::F(1),
                             RoomWord::I(0)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = DEMO_KEEP_INSTANCE_LAYER_ID;
    instances.type = 2;
    instances.instanceIds = {DEMO_KEEP_WALKER_ID};
    RoomLayerDesc effects;
    effects.name = DEMO_KEEP_PARTICLE_LAYER_NAME;
    effects.id = DEMO_KEEP_PARTICLE_LAYER_ID;
    effects.type = 3;
    effects.depth = -10;
    // Name, system id, asset, position, scale, blend with alpha, angle.
    effects.assets[3] = {{RoomWord::Text("sparks"), RoomWord::I(DEMO_KEEP_PARTICLE_SYSTEM_ID),
                          RoomWord::I(DEMO_PARTICLE_SYSTEM), RoomWord::F(DEMO_KEEP_PARTICLE_X),
                          RoomWord::F(DEMO_KEEP_PARTICLE_Y), RoomWord::F(1), RoomWord::F(1), RoomWord::U(0xFFFFFFFFu),
                          RoomWord::F(0)}};
    keep.layers = {
        effects, background, instances,
        TileLayer("TilesUntrimmed", DEMO_UNTRIMMED_TILE_LAYER_ID, DEMO_TILESET_UNTRIMMED, DEMO_UNTRIMMED_TILE_LAYER_Y),
        TileLayer("TilesTrimmed", DEMO_TRIMMED_TILE_LAYER_ID, DEMO_TILESET_TRIMMED, DEMO_TRIMMED_TILE_LAYER_Y)};
    RoomDesc yard;
    yard.name = "rm_yard";
    yard.width = 960, yard.height = 360;
    yard.creationCode = 4;
    yard.placed = {{64, 96, DEMO_OBJECT_WALKER, DEMO_YARD_WALKER_ID, 3},
                   {128, 96, DEMO_OBJECT_RUNNER, DEMO_YARD_RUNNER_ID}};
    yard.placed[1].preCreationCode = 5;
    yard.creationOrder = {DEMO_YARD_WALKER_ID, DEMO_YARD_RUNNER_ID};
    yard.sequences = {DEMO_SEQUENCE_BANNER};
    WriteSequences(writer, {DemoBannerSequence()});
    WriteRooms(writer, {keep, yard});
    WriteIdList(writer, "GLOB", {});
    // A short click in group 0, played from the data in place.
    SoundDesc click;
    click.name = "snd_click";
    click.duration = 0.1f;
    WriteSounds(writer, {click});
    WriteAudioGroups(writer, {{true, "audiogroup_default", "audiogroup0.dat"}});
    WriteSoundData(writer, {{true, MakeWavImage(22050, 1, 2205)}});
    return writer.Build();
}
