// Rooms as the rest of the engine sees them: the stored definitions and the
// live copy of a room being run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instances/instance.h"
#include "script/hashmap.h"

class CLayer;
class CLayerElement;
class CLayerInstanceElement;
class CPhysicsWorld;

// Index of the current room (-1 between rooms) and its live copy (null between rooms).
extern int32_t g_CurrentRoomIndex;
class CRoom;
extern CRoom* g_CurrentRoom;

// A room as the game data stores it.
struct RoomDefinition {
    std::string name;
    int32_t width = 1024;
    int32_t height = 768;
    bool persistent = false;
    int32_t creationCode = -1;        // code index, -1 for none
    std::vector<int32_t> placedIds{}; // placed instances, in creation order
    bool viewsEnabled = false;
    // The views; each names a camera made for the definition (-1 none).
    struct View {
        bool visible = false;
        int32_t cameraId = -1;
        int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
        float viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
        int32_t borderH = 32, borderV = 32;
        int32_t speedH = -1, speedV = -1;
        int32_t followedObject = -1;
    } views[8]{};
    std::string caption{};
    int32_t speed = 30;
    bool clearViewBackground = false;
    bool clearDisplayBuffer = true;
    bool physicsEnabled = false;
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0.1f;
    // The placed instances (x, y and ids as whole numbers; code as code-table indices).
    struct Placed {
        int32_t x = 0, y = 0;
        int32_t objectIndex = -1;
        int32_t id = -1;
        int32_t creationCode = -1;
        float xScale = 1, yScale = 1, imageSpeed = 1;
        int32_t imageIndex = 0;
        uint32_t colour = 0xFFFFFFFFu;
        float angle = 0;
        int32_t preCreationCode = -1;
    };
    std::vector<Placed> placed{};
    bool present = true; // false for a hole in the table
};
// The stored room table (filled by the room chunk's reader).
extern std::vector<RoomDefinition> g_RoomDefinitions;

// The stored definition of a room index, or null.
const RoomDefinition* Room_Data(int32_t index);
int32_t Room_GetCount();
// The room's name, or null when no room has that index.
const char* Room_GetName(int32_t index);
// The lowest room index with exactly that name, or -1.
int32_t Room_FindByName(const char* name);
bool Room_Exists(int32_t index);
// The index of a stored definition, or -1.
int32_t Room_IndexOf(const RoomDefinition* definition);
// Appends the index of every stored room.
void Room_ListIds(std::vector<int32_t>& out);
// Frees the stored room table (and forgets that the first room was entered).
void RoomTable_Free();
// Whether the first room of the order has been built once this run.
bool Room_FirstRoomEntered();
// A new empty room "__newroom<index>" at the end of the table; its index.
int32_t Room_Add();
// A copy of the room at the end of the table, named as Room_Add names; -1 when it does not exist.
int32_t Room_Duplicate(int32_t index);
// Overwrites the room's settings, views and placed instances with the source's
// (the name stays); false unless both exist.
bool Room_Assign(int32_t index, int32_t source);
// Appends a placed instance with the next instance id to a stored room; its id, -1 when no such room.
int32_t Room_AddPlacedInstance(int32_t index, float x, float y, int32_t objectIndex);
// Asks for a change to that room at the end of the frame; an index naming no
// room ends the game with an error.
void Room_RequestGoto(int32_t index);

// One of a room's eight views.
struct CView {
    bool visible = false;
    float viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    float angle = 0;
    int32_t borderH = 32, borderV = 32;
    int32_t speedH = -1, speedV = -1;
    int32_t followedObject = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};
inline constexpr int32_t ROOM_VIEW_COUNT = 8;

class CRoom {
public:
    CRoom() = default;
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Fills the live room from its definition, making its placed instances
    // without running their events.
    void CopyFromDefinition(const RoomDefinition* definition, bool createInstances);
    // Ends the room's life: its instances are freed.
    void Clear();
    // Unlinks and deletes every instance flagged dead.
    void RemoveDeadInstances(int64_t frameBound);
    // Once a frame: layers scroll by their speeds, background and sprite
    // elements advance their image index (game speed in frames per second).
    void UpdateLayers(double gameSpeed);
    // After activation changes: instances move between the active and deactivated lists.
    void SortInstanceLists();
    // Takes an instance out of the room's lists without deleting it.
    void UnlinkInstance(CInstance* instance);

    std::string name;
    int32_t width = 1024;
    int32_t height = 768;
    int32_t speed = 30;
    bool persistent = false;
    std::string caption;
    bool viewsEnabled = false;
    bool clearViewBackground = false;
    bool clearDisplayBuffer = true;
    bool physicsEnabled = false;
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0.1f;
    CView views[ROOM_VIEW_COUNT];
    int32_t creationCode = -1;
    std::vector<int32_t> placedIds; // freed once the placed instances were created
    RoomInstanceListState active;
    RoomInstanceListState deactivated;
    CPhysicsWorld* physicsWorld = nullptr; // null without physics
    // The layer list (UI kinds first, then room layers, each by increasing depth).
    CLayer* firstLayer = nullptr;
    CLayer* lastLayer = nullptr;
    int32_t layerCount = 0;
    CHashMap<int32_t, CLayer*> layerMap{8};
    CHashMap<int32_t, CLayerElement*> elementMap{8};
    CLayerElement* elementCache = nullptr; // the element found last by id
    CHashMap<int32_t, CLayerInstanceElement*> instanceMap{8};
    std::vector<int32_t> sequenceElementIds;
    std::vector<int32_t> effectLayerIds;
    bool started = false;
};
