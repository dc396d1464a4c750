// The machinery the collision, placement and tilemap queries share: the list
// of hits a query collects, matching an instance against a target, getting a
// target's instances into the collision trees before a tree query, the
// candidate tests of the place queries, moving an instance for a test, and
// sorting hits by distance.
//
// Invariants: a tree search keeps its query state in one global, so no query
// may start from inside a candidate test; a trial move puts back the position
// and the box exactly as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "instances/collision_tree.h"

class CInstance;
class CObjectDef;
class CDS_List;

// One hit: an instance, or (instance null) a tilemap reference's payload.
struct CollisionHit {
    CInstance* instance = nullptr;
    uint64_t tilemapRef = 0;
};
using CollisionHitList = std::vector<CollisionHit>;

// No instance (-4) as an instance reference's payload.
uint64_t Collision_NoInstanceRef();
uint64_t Collision_InstanceRef(const CInstance* instance);
uint64_t Collision_TilemapRef(int32_t tilemapId);

// -3 matches every instance, an id that instance, an object index its own
// instances and its descendants'.
bool Collision_TargetMatches(const CInstance* instance, int32_t target);

// Before a tree query: -1 nothing can be met, 1 the target's instances are in
// the trees, 2 walk the target's instances without the tree. The object (or
// null) goes to *object when asked.
int32_t Collision_PrepareObject(int32_t target, CObjectDef** object);
// Enters a live instance's box in the tree of its space (once).
void Collision_InsertInstance(CInstance* instance);

// What a tree search's candidate tests read and write.
struct CollisionQueryState {
    int32_t target = -3;
    CollisionHitList* list = nullptr;
    CInstance* first = nullptr;
    bool free = true;
};
extern CollisionQueryState g_CollisionQuery;

// Candidate tests (false stops the search); the context is the caller.
bool Collision_QueryCandidatePlace(CInstance* found, void* caller);
bool Collision_QueryCandidateMeeting(CInstance* found, void* caller);
bool Collision_QueryCandidateFree(CInstance* found, void* caller);

// Whether the segment from (ox, oy) along (ex, ey) reaches the rectangle
// widened by one on its right and bottom edges.
bool Collision_SegmentHitsRect(float ox, float oy, float ex, float ey, const RTreeRect& rect);
// Walks the tree's leaves whose boxes the segment reaches; false from the
// callback stops. The hit count.
int32_t Collision_SearchLine(RTree* tree, float x1, float y1, float x2, float y2, RTreeCallback callback,
                             void* context);

// Moves an instance to (x, y) with its box refreshed there (its tree entry
// stays), and on leaving puts back its position and box.
class InstanceTrialMove {
public:
    InstanceTrialMove(CInstance* instance, float x, float y);
    ~InstanceTrialMove();
    InstanceTrialMove(const InstanceTrialMove&) = delete;
    InstanceTrialMove& operator=(const InstanceTrialMove&) = delete;

private:
    CInstance* m_instance;
    float m_x, m_y;
    float m_box[4];
    uint32_t m_flags;
};

// Appends the hits to the user's list as references: in collection order, or
// when ordered by the squared distance of each instance's position (a
// tilemap's own position, 0 when the tilemap is gone) from (cx, cy).
void InstanceList_SortByDistance(const CollisionHitList& hits, CDS_List* list, float cx, float cy, bool ordered);
