// Start-up sequence, builtin registration, run start and shut-down of one life
// of the runtime.
#include "host/startup.h"

#include <unistd.h>

#include "audio/audio_variables.h"
#include "data/folder_variables.h"
#include "graphics/graphics_variables.h"
#include "host/host_variables.h"
#include "host/os_variables.h"
#include "instances/event_variables.h"
#include "instances/instance_services.h"
#include "instances/instance_variables.h"
#include "net/rollback.h"
#include "net/wallpaper.h"
#include "render/render_variables.h"
#include "render/shaders.h"
#include "rooms/room_variables.h"
#include "script/builtin_variables.h"
#include "script/error_box.h"
#include "host/game_end.h"
#include "instances/object_def.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "audio/audio_engine.h"
#include "data/async_maps.h"
#include "data/buffer_async.h"
#include "data/http_client.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "script/checksum.h"
#include "script/code.h"
#include "data/ds_element.h"
#include "data/game_save.h"
#include "data/ds_handles.h"
#include "data/ds_list_map_builtins.h"
#include "data/ds_grid_builtins.h"
#include "data/ds_queue_builtins.h"
#include "data/file_builtins.h"
#include "data/file_system_builtins.h"
#include "data/ini_builtins.h"
#include "data/json_ds.h"
#include "data/sandbox.h"
#include "data/temp_folders.h"
#include "data/zip_archive.h"
#include "script/debugger_link.h"
#include "platform/profiler.h"
#include "graphics/graphics_assets.h"
#include "script/chunk_reader.h"
#include "host/collector_roots.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/asset_kinds.h"
#include "host/entry.h"
#include "host/os_info.h"
#include "script/function_registry.h"
#include "script/game_data.h"
#include "script/vm_control.h"
#include "host/frame.h"
#include "host/frame_body.h"
#include "host/highscore_builtins.h"
#include "host/game_header.h"
#include "host/game_builtins.h"
#include "host/graphics_builtin_table.h"
#include "host/game_save_sections.h"
#include "host/gamedata.h"
#include "data/ds_map.h"
#include "host/gamepad_backends.h"
#include "host/gamepad_devices.h"
#include "host/gamepad_builtins.h"
#include "host/gestures.h"
#include "host/input.h"
#include "host/input_events.h"
#include "host/misc_builtins.h"
#include "host/mouse_views.h"
#include "host/platform_stubs.h"
#include "host/interaction_builtins.h"
#include "host/window_builtins.h"
#include "host/platform_builtins.h"
#include "host/room_switch.h"
#include "host/window.h"
#include "instances/camera.h"
#include "instances/collision_builtins.h"
#include "instances/containment_builtins.h"
#include "instances/instance_create.h"
#include "instances/instance_queries.h"
#include "instances/motion.h"
#include "instances/motion_grid.h"
#include "instances/object_builtins.h"
#include "instances/object_lists.h"
#include "instances/paths.h"
#include "instances/physics.h"
#include "instances/time_sources.h"
#include "instances/timelines.h"
#include "instances/physics_builtins.h"
#include "instances/world.h"
#include "net/extensions.h"
#include "net/network.h"
#include "net/socket_table.h"
#include "host/extension_host.h"
#include "debug/debug_overlay.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gpu.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/frame_pacing.h"
#include "graphics/font_builtins.h"
#include "graphics/texture_builtins.h"
#include "render/display_builtins.h"
#include "render/draw_builtins.h"
#include "render/draw_shapes.h"
#include "rooms/surface_builtins.h"
#include "host/display_settings_builtins.h"
#include "render/gpu_device.h"
#include "render/buffer_graphics_builtins.h"
#include "render/gpu_state_builtins.h"
#include "render/effects.h"
#include "render/sprite_draw_builtins.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format_builtins.h"
#include "host/gui_size.h"
#include "graphics/nine_slice.h"
#include "graphics/sprite_bitmap_builtins.h"
#include "rooms/sprite_builtins.h"
#include "rooms/sprite_mask_builtins.h"
#include "rooms/room_draw.h"
#include "rooms/layer_builtins.h"
#include "rooms/layer_draw.h"
#include "rooms/layers.h"
#include "rooms/particle_builtins.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/room_builtins.h"
#include "rooms/target_room.h"
#include "rooms/ui_layers.h"
#include "script/breakpoints.h"
#include "script/builtin_variables.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/function_registry.h"
#include "script/game_state.h"
#include "script/gc.h"
#include "script/internal_builtins.h"
#include "script/jobs.h"
#include "script/resource_builtins.h"
#include "script/script.h"
#include "script/value_builtins.h"
#include "script/variable_names.h"
#include "sequences/sequences.h"
#include "sequences/sequence_objects.h"

int64_t g_RunStartSeconds = 0;

namespace {

void Trace(const char* text) { g_TraceConsole->Output("%s", text); }

// One builtin group of the registry: its label and the tables it registers.
// A table joins its group when its subsystem is built.
struct BuiltinGroup {
    const char* label;
    void (*tables[12])();
};

const BuiltinGroup kBuiltinGroups[] = {
    {"Game..",
     {Game_AddFunctions, Instance_AddFunctions, InstanceQuery_AddFunctions, Containment_AddFunctions,
      PathFollow_AddFunctions, Motion_AddFunctions, MotionPlan_AddFunctions, Collision_AddFunctions,
      SpriteSphere_AddFunctions}},
    {"Math..", {Math_RegisterBuiltins}},
    {"Graphic..", {GraphicsTable_AddFunctions}},
    {"File..", {File_AddFunctions, Ini_AddFunctions, Json_AddFunctions, File_AddCsvFunction, Zip_AddFunctions}},
    {"Resource..",
     {SpriteBuiltins_AddFunctions, SpriteMask_AddFunctions, SpriteBitmap_AddFunctions, NineSlice_AddFunctions,
      Resource_RegisterBuiltins, Room_AddFunctions, Path_AddFunctions, TimeLine_AddFunctions, Object_AddFunctions,
      Texture_AddFunctions}},
    {"Interaction..", {Interaction_AddFunctions}},
    {"3D..", {Gpu_AddFunctions}},
    {"Particle..", {Particle_AddFunctions}},
    {"Misc..", {Misc_AddFunctions}},
    {"Time..", {Time_AddFunctions}},
    {"DS..",
     {DsHandles_AddFunctions, DsListMap_AddFunctions, DsGrid_AddFunctions, DsQueue_AddFunctions,
      MotionGrid_AddDsFunctions}},
    {"Sound..", {}},
    {"Physics..", {Physics_AddFunctions}},
    {"Gamepad..", {Gamepad_RegisterBuiltins}},
    {"Buffers..", {Buffer_AddFunctions, BufferGraphics_AddFunctions, VertexBuilder_AddFunctions}},
    {"Networking..", {Networking_AddFunctions, Http_AddFunctions}},
    {"Shaders..", {Shader_RegisterBuiltins, VertexFormat_Register}},
    {"Dravin..", {Platform_AddFunctions, Win8_AddFunctions, Layer_AddFunctions}},
    {"Multiplayer..", {}},
};

void ShowSplash()
{
    const bool vsync = Display_GetVsync();
    Display_SwapInterval = vsync ? 1 : 0;
    Display_SetVsync(true);
    for (int32_t frame = 0; frame < 5; ++frame) {
        GR_StartFrame();
        GR_Draw_Clear(0xFF000000);
        Splash_Show(frame);
        GR_EndFrame(true);
        ProcessMessages();
        VertexBuilder_Flush();
    }
    Display_SetVsync(vsync);
    Splash_Show(-1);
}

// The renderer writes to the main console and shows its failures in the
// dialog backend's box (headless: printed); it reads the window's state.
void ConnectRenderer()
{
    Render_SetConsole([](const char* text) { g_MainConsole->Output("%s", text); });
    Render_SetMessageBox(Dialog_ShowMessage);
    Display_SetWindowStateQuery([] {
        DisplayWindowState state;
        state.fullscreen = Window_GetFullscreen();
        state.borderlessFullscreen = Window_GetBorderlessFullscreen();
        state.focus = Window_HasFocus();
        if (Window_State().sizeRequestPending) {
            state.pendingWidth = Window_State().requestedWidth;
            state.pendingHeight = Window_State().requestedHeight;
        }
        return state;
    });
    // The display's frame pacing asks the frame loop for resets, the display's
    // rate and the deferred work it may do while it waits.
    Display_SetResetRequestHooks([] { return g_FrameStats.displayResetCountdown == 1; },
                                 [] { g_FrameStats.displayResetCountdown = 1; });
    Display_SetFrequencyQuery(Display_GetFrequency);
    FramePacing_SetDeferredWork(GC_ReleasePendingWithin);
    // The screen reads find the frame's pixels through the current view and the window.
    ScreenReadHost screen;
    screen.roomToPortPixel = [](float x, float y, int32_t* px, int32_t* py) {
        View_RoomToWindow(Room_DrawingView(), x, y, px, py);
    };
    screen.applicationRect = Application_GetPosition;
    screen.windowSize = [](int32_t* width, int32_t* height) {
        *width = Window_GetWidth();
        *height = Window_GetHeight();
    };
    ScreenRead_SetHost(screen);
    std::string why;
    GpuBackend& backend = Gpu_ChooseBackend(&why);
    if (&backend == &Gpu_Recording()) {
        // A long run keeps no call log.
        Gpu_Recording().SetLogging(false);
        if (!why.empty())
            g_MainConsole->Output("OpenGL is not available (%s): frames are drawn on the CPU and not shown\n",
                                  why.c_str());
    }
}

// The audio prepare step: audio starts, then the gamepad services.
bool PrepareAudioAndInput()
{
    Audio_Init();
    XInput_Load();
    return true;
}

void ReportSkeletonErrors()
{
    if (Skeleton_ErrorCount <= 0) return;
    char text[1536];
    std::snprintf(text, sizeof text,
                  "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
                  Skeleton_ErrorCount, Skeleton_LastError != nullptr ? Skeleton_LastError : "");
    Code_RaiseErrorText(text);
}

// What the loader's second pass runs around its chunk walk. Paths, timelines
// and object definitions have no store of their own to reset yet.
void RegisterLoadSteps()
{
    GameData_RegisterLoadStep(LoadStep::ResetSprites, Sprites_Free);
    GameData_RegisterLoadStep(LoadStep::ResetBackgrounds, Backgrounds_Release);
    GameData_RegisterLoadStep(LoadStep::ResetScripts, Script_Init);
    GameData_RegisterLoadStep(LoadStep::ResetFonts, Fonts_Free);
    GameData_RegisterLoadStep(LoadStep::ResetRooms, RoomTable_Free);
    GameData_RegisterLoadStep(LoadStep::ResetCameras, CameraManager_Reset);
    GameData_RegisterLoadStep(LoadStep::LoadingGeneration, Runtime_BeginGameLoad);
    GameData_RegisterLoadStep(LoadStep::CreateGlobalObject, Runtime_CreateGlobalState);
    GameData_RegisterLoadStep(LoadStep::NormalGeneration, Runtime_EndGameLoad);
}

// What the room draw reads and tells of the host.
void InstallRoomDrawHost()
{
    RoomDrawHost host;
    host.clearColour = Window_ClearColour;
    host.processPendingInstances = Run_ProcessPendingInstances;
    host.cursorSprite = [] { return g_GameState.cursorSprite; };
    host.cursorImage = [] { return float(g_GameState.framesDrawn); };
    host.mouseWindowPosition = [](float* x, float* y) {
        *x = float(IO_GetDeviceX(0));
        *y = float(IO_GetDeviceY(0));
    };
    host.setViewGeometry = MouseView_Set;
    host.clearViewGeometry = MouseView_Clear;
    host.applicationPosition = Application_GetPosition;
    host.requestedWindowSize = [](int32_t* width, int32_t* height) {
        *width = Window_State().requestedWidth;
        *height = Window_State().requestedHeight;
    };
    host.setRequestedWindowSize = [](int32_t width, int32_t height) {
        Window_State().requestedWidth = width;
        Window_State().requestedHeight = height;
    };
    // The room's size, fitted to the screen as the window was at its creation.
    host.setWindowClientSize = [](int32_t width, int32_t height) {
        Window_FitToScreen(&width, &height);
        Window_SetSize(width, height);
    };
    host.publishSurface = [](bool inUse, int32_t width, int32_t height, float portScaleX, float portScaleY) {
        SurfaceLayout& l = Mouse_SurfaceLayout();
        l.surfaceInUse = inUse;
        l.surfaceWidth = width;
        l.surfaceHeight = height;
        l.portScaleX = portScaleX;
        l.portScaleY = portScaleY;
        // The surface is letterboxed into the window as the frame draws it; the mouse maps through the same box.
        l.keepAspect = GR_KeepAspectFlag();
    };
    Room_SetDrawHost(host);
}

// A close asked for during start-up ends the run at the next step boundary, as it ends a running
// game: once the window's handler is in, through the message queue (the game-end line, then the
// quit); before that, here.
bool CloseEndsStartUp()
{
    if (g_Runner.quitReceived) return true;
    if (!Window_CloseRequested()) return false;
    if (Window_Main() != nullptr) {
        ProcessMessages();
    } else if (Window_TakeCloseRequest()) {
        g_OutputConsole->Output("###game_end###254\n");
        g_Runner.running = false;
        g_Runner.quitReceived = true;
    }
    return g_Runner.quitReceived;
}

void StartUp()
{
    Thread_TagAsMain();
    Runner_InstallCollectorRoots();
    TimeSource_InitRoots();
    Particles_Restart();
    Trace("Create Error Form\n");
    if (g_pJobManager == nullptr) {
        g_pJobManager = new JobManager();
        g_pJobManager->Init();
    }
    TextureLoadManager_Create();
    TextureLoadManager_Start();

    GameData_SetBuiltinRegistration(InitKRSFunctions);
    ExtensionHost_Install();
    Draw_SetDrawEventSetter([](bool enabled) { g_GameState.drawingEnabled = enabled; });
    Parameter_SetSource(CommandLine_ParameterCount, CommandLine_Parameter);
    RegisterLoadSteps();
    DS_SetDestroyAllHook([] { AsyncLoadMap = -1; });
    Gamepad_SetNoticeMapMaker([](const char* type, int32_t pad) {
        return CreateDsMap(2, "event_type", 0.0, type, "pad_index", double(pad), nullptr);
    });
    MouseView_ResetAll();
    MouseView_SetCameraSource(Camera_GetMatrices);
    InstallRoomDrawHost();
    Layer_SetRoomSources([] { return g_CurrentRoom; }, [](int32_t index) { return g_LiveRooms.At(index); });
    UILayer_SetGuiSizeSource([](int32_t* w, int32_t* h) {
        *w = Gui_GetWidth();
        *h = Gui_GetHeight();
    });
    Joystick_Reset();
    // A handler that destroyed async_load itself gets the warning.
    Async_SetDeliveryHooks(Async_PerformEvent, [](int32_t map) { DestroyDsMap(map, false); });
    AsyncMaps_Install();
    GameSave_InstallSections();
    GameData_RegisterPrepareStep(PrepareStep::Game, Game_Prepare);
    int exitCode = 0;
    if (!RunnerLoadGame(&exitCode)) {
        g_ExitCode = exitCode;
        return;
    }
    if (CloseEndsStartUp()) return;
    g_RunStartSeconds = int64_t(std::time(nullptr));

    Trace("Get Resolution\n");
    Code_Load(g_GameData.data, g_GameData.size);
    Trace("Create Window\n");
    Window_ChooseBackend(g_RunnerOptions.headless);
    if (!g_RunnerOptions.headless) Dialog_SetBackend(&Dialog_Desktop());
    Window_CreateMain(int32_t(g_GameHeader.windowWidth), int32_t(g_GameHeader.windowHeight));
    Window_InstallHandler();
    if (CloseEndsStartUp()) return;
    Trace("Init Graphics\n");
    ConnectRenderer();
    bool graphics = false;
    {
        CloseSignalsBlocked blocked; // the GL driver's threads never take Ctrl+C
        graphics = GameData_InitGraphics();
    }
    if (!graphics) {
        g_MainConsole->Output("Failed to initialise graphics: no GPU device could be created\n");
        g_ExitCode = 1;
    } else {
        Trace("IO Init\n");
        IO_Init();
        Gamepad_ChooseBackend(g_RunnerOptions.headless);
        GameData_RegisterPrepareStep(PrepareStep::Audio, PrepareAudioAndInput);
        Trace("Process Messages\n");
        ProcessMessages();
        if (CloseEndsStartUp()) return;
        Trace("Splash!\n");
        if (!g_RunnerOptions.headless && Splash_IsAvailable()) ShowSplash();
        Trace("Start Frame\n");
        GR_StartFrame();
        GR_Draw_InitCircleTable();
        Trace("Part Create Textures\n");
        Particles_CreateShapeTextures();
        Trace("Debug Init Remote Interface\n");
        Trace("VM Init\n");
        VM_InitBreakpoints();
        if (g_RunnerOptions.wallpaper) Trace("Wallpaper Network\n");
        Trace("Create Load Form\n");
        Trace("Do The Work\n");
        std::srand(unsigned(std::time(nullptr)));
        CRC32_InitTable();

        const bool loaded = LoadGameData();
        if (CloseEndsStartUp()) return;
        if (!loaded) {
            g_MainConsole->Output("Failed to load the game\n");
            return;
        }
        // The options' draw colour and whether shapes get the half-pixel offset.
        Draw_SetConfiguredColour(g_GameOptions.drawColourSet ? g_GameOptions.drawColour : 0xFFFFFFFFu);
        const float offset = g_GameOptions.Flag(kOptPrimitiveOffset) ? 1.0f : 0.0f;
        Draw_SetPixelOffset(offset, offset);
        g_OutputConsole->Output("Variable_Global_Init()\n");
        Variable_Global_Init();
        g_OutputConsole->Output("PrepareGame()\n");
        const bool prepared = PrepareGame();
        if (CloseEndsStartUp()) return;
        if (prepared) {
            g_OutputConsole->Output("Run_Start\n");
            Run_Start();
            Audio_PostSystemStatusEvent();
        }
    }
    ReportSkeletonErrors();
}

// Deletes the carried instances and empties the carried lists.
void FreePersistentInstances()
{
    for (int32_t k = 0; k < g_Carried.count; ++k) delete g_Carried.instances[size_t(k)];
    Run_FreeCarriedInstances();
}

void Shutdown()
{
    Gesture_Reset();
    Network_FreeAllSockets();
    Extension_Shutdown();
    HTTP_JoinAll(true);
    Async_DiscardAll();
    Buffer_AsyncReset();
    GameSave_Reset();
    SequenceManager::Shutdown();
    TimeSource_FreeAll();
    Function_FreeTable();
    Function_ClearNames();
    g_LiveRooms.SetLength(0);
    // The UI layers the last room's end parked, while the instances on them still exist.
    Layer_AdoptPendingLayers(nullptr);
    RoomTable_Free(); // the room definitions with the layers stored for them
    FreePersistentInstances();
    CameraManager_Reset(); // its script instance belongs to an object that GameData_Free drops
    ObjectLists_Free();
    Particles_Shutdown();
    ParticleAssets_FreeAll();
    CPhysicsFixture::DeleteAll(); // the fixture definitions script made and never deleted
    MotionGrid_FreeAll();
    Sprites_Free();
    VertexBuffers_FreeAll();
    Backgrounds_Release();
    Textures_Free();
    g_OutputConsole->Output("Script_Free called with %d and global %d\n", Script_Count(), int(g_GameData.globCount));
    Script_FreeTable();
    Code_FreeTable(); // the creation code of rooms and placed instances, while their file is loaded
    Fonts_Free();
    DefaultFont_Free();
    File_CloseAllBinary();
    File_CloseAllText();
    // Sounds play from the game data in place: the library stops before the data goes.
    Audio_Quit();
    GameData_Free();
    HighScore_SaveAtShutdown();
    FlexPanel_FreeConfig();
    Profiler::Shutdown();
    Shader_FreeAll(); // the shader records (their device objects go with the graphics)
    Graphics_Release();
    Window_Destroy(Window_Main());
    Buffer_DeleteAll();
    TempFolder_Delete();
    DS_DestroyAll();
    Runtime_FreeGlobalState();
}

} // namespace

namespace {

// The bodies of the areas' builtin variables, and the blocks the areas add whole.
void ProvideAreaVariables()
{
    Data_ProvideVariables();
    Audio_ProvideVariables();
    Render_ProvideVariables();
    Graphics_ProvideVariables();
    Instances_ProvideEventVariables();
    Rooms_ProvideVariables();
    Host_ProvideVariables();
}
void AddTrailingAreaVariables()
{
    OS_AddVariables();
    Rollback_AddVariables();
    Wallpaper_AddVariables();
}
const char* CurrentRoomName() { return Room_GetName(g_CurrentRoomIndex); }

// What audio needs of the host: async events with their maps, game files and the overlay word.
AudioHostServices AudioHost()
{
    AudioHostServices host;
    host.postEvent = [](int32_t subtype, const AudioEventField* fields, int32_t count) {
        // Audio's events carry two or three fields.
        const AudioEventField& a = fields[0];
        const AudioEventField& b = fields[1];
        const AudioEventField& c = fields[count > 2 ? 2 : 1];
        const int32_t map =
            count > 2 ? CreateDsMap(3, a.key, a.number, a.text, b.key, b.number, b.text, c.key, c.number, c.text)
                      : CreateDsMap(2, a.key, a.number, a.text, b.key, b.number, b.text);
        Async_PostMapEvent(map, subtype);
    };
    host.resolveReadPath = LoadSave_ResolveReadPath;
    host.fileExists = [](const char* path) { return access(path, R_OK) == 0; };
    host.readBundleFile = LoadSave_ReadBundleFile;
    host.setOverlayFlags = [](uint32_t word) { DebugOverlay_Flags[0] = word; };
    return host;
}
const bool s_errorBoxHooksInstalled =
    (ErrorBox_SetHooks({CurrentRoomName, TimeLine_GetName, Object_GetName, IO_Clear, Game_EndNow}), true);

const bool s_instanceServicesInstalled = (Instances_InstallServices(), true);
const bool s_assetKindsRegistered = (Host_RegisterAssetKinds(), true);
const bool s_audioHostInstalled = (Audio_SetHostServices(AudioHost()), true);
const bool s_runnerHooksInstalled =
    (GameData_SetPathSource(Runner_GameDataPath), g_VMMessageDrain = ProcessMessages, true);

// The names and paths the profiler's report reads from the runtime.
std::vector<std::string> ProfilerCodeNames()
{
    std::vector<std::string> names(size_t(std::max(Code_EntryCount(), 0)));
    const uint8_t* fileStart = g_GameData.data;
    const uint8_t* fileEnd = fileStart != nullptr ? fileStart + g_GameData.size : nullptr;
    for (const CCode* code = g_CodeListHead; code != nullptr; code = code->next) {
        if (code->index < 0 || code->name == nullptr) continue;
        // Only this game's entries: compiled functions, or names inside the loaded file.
        const auto* at = reinterpret_cast<const uint8_t*>(code->name);
        if (code->function == nullptr && (at < fileStart || at >= fileEnd)) continue;
        if (size_t(code->index) >= names.size()) names.resize(size_t(code->index) + 1);
        if (names[size_t(code->index)].empty()) names[size_t(code->index)] = code->name;
    }
    return names;
}
bool ProfilerWritePath(const char* name, std::string* out)
{
    char path[1024];
    if (LoadSave_ResolveWritePath(path, int(sizeof path), name) != 0) return false;
    *out = path;
    return true;
}
Profiler::Sources ProfilerSources()
{
    Profiler::Sources sources;
    sources.builtinName = [](int32_t index) -> const char* {
        return index >= 0 && index < g_BuiltinCount ? g_BuiltinTable[index].name : nullptr;
    };
    sources.builtinCount = [] { return g_BuiltinCount; };
    sources.codeNames = ProfilerCodeNames;
    sources.codeCount = Code_EntryCount;
    sources.gameDataPath = [] { return Runner_GameDataPath(); };
    sources.osType = OS_GetType;
    sources.resolveWritePath = ProfilerWritePath;
    return sources;
}
const bool s_profilerSourcesInstalled = (Profiler::SetSources(ProfilerSources()), true);

const bool s_variableAreasInstalled =
    (Variable_BuiltIn_SetAreas({ProvideAreaVariables, InstanceVariables_Register, AddTrailingAreaVariables}), true);

} // namespace

void InitKRSFunctions()
{
    // The save prefix is built (and logged) before the group labels, not inside them by the
    // first table that asks for it.
    GetSavePrePend();
    Variable_BuiltIn_Init();
    for (const BuiltinGroup& group : kBuiltinGroups) {
        g_TraceConsole->Output("%s", group.label);
        for (auto registerTable : group.tables)
            if (registerTable != nullptr) registerTable();
    }
    Trace("Fini\n");
}

bool Splash_IsAvailable() { return LoadSave_FileExists("splash.png"); }

// No renderer yet: the splash frames are cleared frames without the image.
void Splash_Show(int32_t) {}

void Runner_StartUp()
{
    try {
        StartUp();
    } catch (DVKRSException& exception) {
        Exception_HandleUnhandled(exception);
    }
}

void Run_Start()
{
    // A close taken before the game started ends the run: it is not undone here.
    if (g_Runner.quitReceived) return;
    if (!g_Runner.running) {
        g_Runner.running = true;
        Game_Start(false);
    }
    FrameStats& s = g_FrameStats;
    s.debuggerHold = false;
    FrameStats_Restart(Timing_Time());
    ProcessMessages();
    tagIConsole* out = g_OutputConsole;
    out->Output("**********************************.\n");
    out->Output("Entering main loop.\n");
    out->Output("**********************************.\n");
    s.previousFrameTime = Timing_Time();
    if (g_GameHeader.debugOff == 0) {
        const std::string& dump = g_RunnerOptions.profileDumpFile;
        Profiler::Init(dump.empty() ? nullptr : dump.c_str(), g_RunnerOptions.profileFrames);
    }
    if (Debugger_WaitRequested) {
        s.debuggerHold = true;
        out->Output("...Waiting for debugger to connect...\n");
    }
}

void Runner_StopInput()
{
    IO_Shutdown();
    Gamepad_Shutdown();
    Profiler::DumpIfRequested();
}

void Runner_Shutdown()
{
    try {
        Shutdown();
    } catch (DVKRSException& exception) {
        Exception_HandleUnhandled(exception);
    }
}

void Captions_Free()
{
    for (RValueString** holder : {&g_Captions.score, &g_Captions.lives, &g_Captions.health}) {
        if (*holder != nullptr) String_ReleaseRef(*holder);
        *holder = nullptr;
    }
}

void Captions_Init()
{
    Captions_Free();
    const struct {
        RValueString** holder;
        const char* text;
    } captions[] = {{&g_Captions.score, "Score: '"}, {&g_Captions.lives, "Lives: "}, {&g_Captions.health, "Health: "}};
    for (const auto& caption : captions) {
        RValue value;
        RValue_InitStringCopy(&value, caption.text);
        *caption.holder = value.str; // the value's reference becomes the holder's
    }
}

void Runner_InitGameState()
{
    g_GameState = LegacyGameState{};
    Captions_Init();
    g_Runner.running = false;
    g_Runner.quitReceived = false;
    g_FrameStats.debuggerHold = false;
}

void Runner_ReleaseGameState()
{
    g_GameState = LegacyGameState{};
    Captions_Free();
    GC_CollectAll();
    GC_FreeAllRecycled();
}
