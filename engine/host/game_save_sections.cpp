// The saved game's sections as the host writes, checks and applies them.
//
// Checks range-test what applying relies on: the current room index and the
// pending room code name real rooms or known codes, the live-room slot count
// fits the room table, and every count fits the bytes left. The current room
// index read by the header's check is what the rooms' check tests against.
#include "host/game_save_sections.h"

#include <iterator>
#include <string>

#include "data/game_save.h"
#include "platform/console.h"
#include "host/game_end.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "host/virtual_keys.h"
#include "instances/camera.h"
#include "instances/instance.h"
#include "instances/instance_ids.h"
#include "instances/world.h"
#include "rooms/layer_runtime.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_save.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/variable_names.h"

namespace {

int32_t g_SavedCurrentRoom = -1;

bool ValidPendingCode(int32_t code)
{
    return code == -1 || code == -100 || code == -200 || code == -300 || code == -400 || Room_Exists(code);
}

const char* CaptionText(const RValueString* caption) { return caption ? caption->Text() : ""; }

void SetCaption(RValueString** holder, const std::string& text)
{
    RValue value;
    RValue_InitStringCopy(&value, text.c_str());
    if (*holder) String_ReleaseRef(*holder);
    *holder = value.str;
}

// ---- header -----------------------------------------------------------------------

void WriteHeader(IBuffer* b)
{
    const LegacyGameState& g = g_GameState;
    GameSave_PutS32(b, kGameSaveMagic);
    GameSave_PutS32(b, int32_t(g.gameId));
    GameSave_PutS32(b, g_CurrentRoomIndex);
    GameSave_PutS32(b, g_PendingRoomSwitch);
    GameSave_PutS32(b, g.transitionKind);
    GameSave_PutS32(b, g.score);
    GameSave_PutS32(b, g.showScore ? 1 : 0);
    GameSave_PutS32(b, g.showScoreChanged ? 1 : 0);
    GameSave_PutText(b, CaptionText(g_Captions.score));
    GameSave_PutS32(b, g.lives);
    GameSave_PutS32(b, g.showLives ? 1 : 0);
    GameSave_PutText(b, CaptionText(g_Captions.lives));
    GameSave_PutF64(b, g.health);
    GameSave_PutS32(b, g.showHealth ? 1 : 0);
    GameSave_PutText(b, CaptionText(g_Captions.health));
    GameSave_PutS32(b, g.cursorSprite);
    GameSave_PutS32(b, int32_t(g.framesDrawn));
    GameSave_PutS32(b, g.drawingEnabled ? 1 : 0);
}

// The header's values, read by the check and the apply alike.
struct HeaderValues {
    int32_t gameId, room, pending, transition, score, showScore, showScoreChanged;
    std::string scoreCaption;
    int32_t lives, showLives;
    std::string livesCaption;
    double health;
    int32_t showHealth;
    std::string healthCaption;
    int32_t cursorSprite, framesDrawn, drawingEnabled;
};

bool ReadHeader(IBuffer* b, HeaderValues* h)
{
    GameSaveReader in(b);
    if (in.S32() != kGameSaveMagic) return false;
    h->gameId = in.S32();
    h->room = in.S32In(-1, Room_GetCount() - 1);
    h->pending = in.S32();
    if (in.Ok() && !ValidPendingCode(h->pending)) in.Fail();
    h->transition = in.S32();
    h->score = in.S32();
    h->showScore = in.S32();
    h->showScoreChanged = in.S32();
    h->scoreCaption = in.Text();
    h->lives = in.S32();
    h->showLives = in.S32();
    h->livesCaption = in.Text();
    h->health = in.F64();
    h->showHealth = in.S32();
    h->healthCaption = in.Text();
    h->cursorSprite = in.S32();
    h->framesDrawn = in.S32();
    h->drawingEnabled = in.S32();
    return in.Ok();
}

bool CheckHeader(IBuffer* b)
{
    HeaderValues h;
    if (!ReadHeader(b, &h)) return false;
    g_SavedCurrentRoom = h.room;
    return true;
}

bool ApplyHeader(IBuffer* b, bool)
{
    HeaderValues h;
    if (!ReadHeader(b, &h)) return false;
    LegacyGameState& g = g_GameState;
    g.gameId = uint32_t(h.gameId);
    g_SavedCurrentRoom = h.room;
    g_PendingRoomSwitch = h.pending;
    g.transitionKind = h.transition;
    g.score = h.score;
    g.showScore = h.showScore != 0;
    g.showScoreChanged = h.showScoreChanged != 0;
    SetCaption(&g_Captions.score, h.scoreCaption);
    g.lives = h.lives;
    g.showLives = h.showLives != 0;
    SetCaption(&g_Captions.lives, h.livesCaption);
    g.health = h.health;
    g.showHealth = h.showHealth != 0;
    SetCaption(&g_Captions.health, h.healthCaption);
    g.cursorSprite = h.cursorSprite;
    g.framesDrawn = h.framesDrawn;
    g.drawingEnabled = h.drawingEnabled != 0;
    return true;
}

// ---- global variables -------------------------------------------------------------

bool ApplyGlobals(IBuffer* b, bool fromFile)
{
    // A changed member count is reported and the load goes on.
    ErrorProbeScope probe;
    const bool read = Variable_Global_Deserialise(b, !fromFile);
    if (probe.Failed()) g_MainConsole->Output("Save game format has changed\n");
    return read;
}

// ---- cameras: the camera manager's table, slot by slot -----------------------------

void WriteCameras(IBuffer* b) { g_CameraManager.Save(b); }

// A camera's record after its id: six matrices and nine numbers, then the
// target, three scripts, orthographic and dirty.
constexpr int32_t kCameraFloats = 6 * 16 + 9;
constexpr int32_t kCameraTailWords = 6;

bool CheckCameras(IBuffer* b)
{
    GameSaveReader in(b);
    const int32_t slots = in.Count(4);
    for (int32_t k = 0; k < slots && in.Ok(); ++k) {
        if (in.S32In(0, 1) == 0) continue;
        in.S32In(-1, slots - 1); // the id names the slot it goes back to
        for (int32_t f = 0; f < kCameraFloats && in.Ok(); ++f) in.F32();
        for (int32_t w = 0; w < kCameraTailWords && in.Ok(); ++w) in.S32();
    }
    return in.Ok();
}

bool ApplyCameras(IBuffer* b, bool)
{
    g_CameraManager.Load(b);
    return true;
}

// ---- rooms ------------------------------------------------------------------------

void WriteRooms(IBuffer* b)
{
    const int32_t slots = int32_t(g_LiveRooms.rooms.size());
    GameSave_PutS32(b, slots);
    GameSave_PutS32(b, Instance_NextId);
    GameSave_PutS32(b, Instance_NextId); // the format keeps a second counter: the same one
    for (int32_t k = 0; k < slots; ++k) {
        CRoom* room = g_LiveRooms.At(k);
        GameSave_PutS32(b, room ? 1 : 0);
        if (!room) continue;
        if (room->physicsWorld) g_MainConsole->Output("ERROR: game_save unavailable for rooms using physics\n");
        Room_WriteState(room, b);
    }
}

bool CheckRooms(IBuffer* b)
{
    GameSaveReader in(b);
    const int32_t slots = in.S32In(0, Room_GetCount());
    in.S32In(0, INT32_MAX);
    in.S32();
    bool currentLive = g_SavedCurrentRoom < 0;
    for (int32_t k = 0; k < slots && in.Ok(); ++k) {
        if (in.S32In(0, 1) == 0) continue;
        if (k == g_SavedCurrentRoom) currentLive = true;
        if (in.Ok() && !Room_CheckState(b)) in.Fail();
    }
    return in.Ok() && currentLive;
}

void DropRoom(CRoom* room)
{
    if (room == g_CurrentRoom) {
        g_CurrentRoom = nullptr;
        RoomInstanceList = nullptr;
    }
    for (CView& v : room->views) v.cameraId = -1; // cameras outlive the room
    delete room;
}

bool ApplyRooms(IBuffer* b, bool)
{
    GameSaveReader in(b);
    const int32_t slots = in.S32();
    const int32_t lastId = in.S32();
    in.S32();
    if (!in.Ok()) return false;
    Instance_NextId = lastId;
    // Instances that travel between rooms (UI layers) leave the current room before it goes.
    if (g_CurrentRoom) Run_CollectCarriedInstances(false);
    if (g_LiveRooms.rooms.size() < size_t(slots)) g_LiveRooms.SetLength(size_t(slots));
    // The current room may sit in no slot of its own.
    if (g_CurrentRoom && g_LiveRooms.At(g_CurrentRoomIndex) != g_CurrentRoom) DropRoom(g_CurrentRoom);
    for (size_t k = 0; k < g_LiveRooms.rooms.size(); ++k) {
        if (CRoom* old = g_LiveRooms.rooms[k]) DropRoom(old);
        g_LiveRooms.rooms[k] = nullptr;
    }
    g_LiveRooms.SetLength(size_t(slots));
    bool ok = true;
    for (int32_t k = 0; k < slots && ok; ++k) {
        if (in.S32() == 0) continue;
        auto* room = new CRoom();
        g_LiveRooms.rooms[size_t(k)] = room;
        ok = in.Ok() && Room_ReadState(room, k, b, k == g_SavedCurrentRoom);
    }
    g_CurrentRoomIndex = g_SavedCurrentRoom;
    g_CurrentRoom = g_LiveRooms.At(g_SavedCurrentRoom);
    RoomInstanceList = g_CurrentRoom ? &g_CurrentRoom->active : nullptr;
    if (g_CurrentRoom) {
        Room_FitWindowToViews();
        Layer_AdoptPendingLayers(g_CurrentRoom);
        Run_PlaceCarriedInstances();
        Room_BuildLayerRuntime(g_CurrentRoom);
        for (CInstance* i = g_CurrentRoom->active.first; i; i = i->roomNext)
            if (Instance_FindById(i->id) != i) Instance_Register(i);
        Collision_RebuildTrees(true);
        g_CameraManager.RebindViewCameras(); // the views name the restored cameras
    }
    return ok;
}

// ---- virtual keys: the input's own block --------------------------------------------

void WriteVirtualKeys(IBuffer* b)
{
    if (VirtualKeys_Save(b)) return;
    // No table yet (input not started): a block of no keys.
    GameSave_PutS32(b, kVirtualKeyBlockTag);
    GameSave_PutS32(b, 0);
}

bool CheckVirtualKeys(IBuffer* b)
{
    GameSaveReader in(b);
    in.S32In(kVirtualKeyBlockTag, kVirtualKeyBlockTag);
    const int32_t count = in.S32In(0, kVirtualKeyCount);
    for (int32_t i = 0; in.Ok() && i < count; ++i) {
        in.Skip(BUFFER_S16, 2);
        in.Skip(BUFFER_S32, 10);
    }
    return in.Ok();
}

bool ReadVirtualKeys(IBuffer* b, bool)
{
    if (VirtualKeys_Load(b)) return true;
    // Checked whole before anything is applied: only a missing table ends here, and the block is passed over.
    return CheckVirtualKeys(b);
}

const GameSaveSection kSections[] = {
    {"header", WriteHeader, CheckHeader, ApplyHeader},
    {"global variables", Variable_Global_Serialise, Variable_Global_Check, ApplyGlobals},
    {"cameras", WriteCameras, CheckCameras, ApplyCameras},
    {"rooms", WriteRooms, CheckRooms, ApplyRooms},
    {"virtual keys", WriteVirtualKeys, CheckVirtualKeys, ReadVirtualKeys},
};

} // namespace

void GameSave_InstallSections() { GameSave_SetSections(kSections, int32_t(std::size(kSections))); }
