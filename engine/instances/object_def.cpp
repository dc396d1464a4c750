// Object definitions: the event map, the instance lists, reading one OBJT entry
// and the hierarchy pass (parents, inherited events, collision events expanded
// to descendants).
#include "instances/object_def.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "script/chunk_reader.h"
#include "instances/event_code.h"
#include "instances/events.h"

// ---- Event map ----------------------------------------------------------------

int32_t EventMap::Hash(uint64_t key)
{
    const uint64_t product = key * 0x9E3779B97F4A7C55ull;
    return int32_t((uint32_t(product >> 32) + 1) & 0x7FFFFFFFu);
}

void EventMap::Reset(size_t buckets)
{
    m_entries.assign(buckets, Entry{nullptr, 0, 0});
    m_count = 0;
    m_longestProbe = 0;
}

int32_t EventMap::DistanceOf(size_t bucket) const
{
    const size_t mask = m_entries.size() - 1;
    return int32_t((bucket - (size_t(m_entries[bucket].hash) & mask)) & mask);
}

void EventMap::Place(Entry entry)
{
    const size_t mask = m_entries.size() - 1;
    size_t at = size_t(entry.hash) & mask;
    int32_t distance = 0;
    for (;;) {
        Entry& resident = m_entries[at];
        if (resident.hash == 0) {
            resident = entry;
            ++m_count;
            if (distance > m_longestProbe) m_longestProbe = distance;
            return;
        }
        if (resident.hash == entry.hash && resident.key == entry.key) {
            resident.value = entry.value;
            return;
        }
        const int32_t residentDistance = DistanceOf(at);
        if (residentDistance < distance) {
            std::swap(resident, entry);
            if (distance > m_longestProbe) m_longestProbe = distance;
            distance = residentDistance;
        }
        at = (at + 1) & mask;
        ++distance;
    }
}

void EventMap::Grow()
{
    std::vector<Entry> old = std::move(m_entries);
    Reset(old.size() * 2);
    for (const Entry& e : old)
        if (e.hash != 0) Place(e);
}

void EventMap::Insert(uint64_t key, CEvent* value)
{
    const int32_t buckets = Buckets();
    if (m_count * 10 > buckets * 6 || (m_longestProbe > 16 && m_count * 10 > buckets * 4)) Grow();
    Place(Entry{value, key, Hash(key)});
}

const EventMap::Entry* EventMap::Find(uint64_t key) const
{
    const int32_t hash = Hash(key);
    const size_t mask = m_entries.size() - 1;
    size_t at = size_t(hash) & mask;
    for (int32_t probes = 0;; ++probes) {
        const Entry& e = m_entries[at];
        if (e.hash == 0 || probes > DistanceOf(at)) return nullptr;
        if (e.hash == hash && e.key == key) return &e;
        at = (at + 1) & mask;
    }
}

// ---- Definitions ----------------------------------------------------------------

CObjectDef::~CObjectDef()
{
    // Only the records in ownEvents are read: inherited entries may point at
    // records an ancestor deleted already.
    Clear();
    for (CEvent* e : ownEvents) delete e;
}

void CObjectDef::DefineEvent(int32_t type, int32_t subtype, CEvent* event)
{
    event->objectIndex = index;
    if (CEvent* replaced = FindEvent(type, subtype)) {
        for (size_t k = 0; k < ownEvents.size(); ++k)
            if (ownEvents[k] == replaced) {
                ownEvents.erase(ownEvents.begin() + ptrdiff_t(k));
                delete replaced;
                break;
            }
    }
    events.Insert(EventKey(type, subtype), event);
    ownEvents.push_back(event);
}

void CObjectDef::FreeInstanceLists()
{
    for (CObjectInstanceNode** first : {&ownFirst, &instancesFirst})
        for (CObjectInstanceNode* n = *first; n != nullptr;) {
            CObjectInstanceNode* next = n->next;
            delete n;
            n = next;
        }
    ownFirst = ownLast = instancesFirst = instancesLast = nullptr;
    ownCount = instanceCount = 0;
}

void CObjectDef::Clear()
{
    SetName(nullptr);
    spriteIndex = -1;
    depth = 0;
    parent = nullptr;
    parentIndex = -1;
    maskIndex = -1;
    flags = OBJECTDEF_DEFAULT_FLAGS;
    FreeInstanceLists();
    events.Clear();
}

void CObjectDef::SetName(const char* text) { AdoptName(text != nullptr && text[0] != '\0' ? strdup(text) : nullptr); }

void CObjectDef::AdoptName(char* text)
{
    if (ownsName) std::free(const_cast<char*>(name));
    name = text;
    ownsName = text != nullptr;
}

CEvent* CObjectDef::FindEvent(int32_t type, int32_t subtype) const
{
    const EventMap::Entry* e = events.Find(EventKey(type, subtype));
    return e != nullptr ? e->value : nullptr;
}

bool CObjectDef::HasEvent(int32_t type, int32_t subtype) const
{
    return events.Find(EventKey(type, subtype)) != nullptr;
}

bool CObjectDef::IsDescendantOf(int32_t objectIndex) const
{
    for (int32_t at = parentIndex;;) {
        if (at < 0) return false;
        if (at == objectIndex) return true;
        const CObjectDef* d = Object_FindByIndex(at);
        if (d == nullptr) return false;
        at = d->parentIndex;
    }
}

bool CObjectDef::DescendsFrom(int32_t objectIndex) const
{
    for (const CObjectDef* d = this; d; d = d->parent)
        if (d->index == objectIndex) return true;
    return false;
}

void CObjectDef::FlagCollisionQueried()
{
    if ((flags & OBJECTDEF_COLLIDES) != 0) return;
    flags |= OBJECTDEF_COLLISION_QUERIED;
    for (CObjectDef* child : children) child->FlagCollisionQueried();
}

// ---- Instance lists ------------------------------------------------------------------

namespace {

void Append(CObjectInstanceNode*& first, CObjectInstanceNode*& last, int32_t& count, CInstance* instance)
{
    auto* node = new CObjectInstanceNode{nullptr, last, instance};
    (last ? last->next : first) = node;
    last = node;
    ++count;
}

void Remove(CObjectInstanceNode*& first, CObjectInstanceNode*& last, int32_t& count, CInstance* instance)
{
    for (CObjectInstanceNode* n = first; n; n = n->next) {
        if (n->instance != instance) continue;
        (n->prev ? n->prev->next : first) = n->next;
        (n->next ? n->next->prev : last) = n->prev;
        --count;
        delete n;
        return;
    }
}

} // namespace

void CObjectDef::AddInstance(CInstance* instance)
{
    Append(ownFirst, ownLast, ownCount, instance);
    for (CObjectDef* d = this; d; d = d->parent)
        Append(d->instancesFirst, d->instancesLast, d->instanceCount, instance);
}

void CObjectDef::RemoveInstance(CObjectDef* object, CInstance* instance)
{
    if (object == nullptr) return;
    Remove(object->ownFirst, object->ownLast, object->ownCount, instance);
    for (CObjectDef* d = object; d; d = d->parent)
        Remove(d->instancesFirst, d->instancesLast, d->instanceCount, instance);
}

// ---- One OBJT entry --------------------------------------------------------------------

namespace {

const uint8_t* FileAt(uint64_t offset, uint64_t bytes)
{
    return GameData_InFile(offset, bytes) ? GameData_Base() + offset : nullptr;
}

int32_t SpriteFromWord(uint32_t word)
{
    return (word & 0x70000000u) == 0 ? int32_t(word & 0x7FFFFFFFu) : int32_t(word);
}

float F32At(const uint8_t* p)
{
    const uint32_t bits = LoadU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

void CObjectDef::LoadFromChunk(uint32_t entryOffset, uint8_t formatVersion)
{
    Clear();
    const bool physics = formatVersion >= 6;
    const bool newPhysics = formatVersion >= 9;
    const uint32_t fixed = !physics ? 36 : newPhysics ? 84 : 72;
    const uint8_t* e = FileAt(entryOffset, fixed);
    if (e == nullptr) {
        GameData_RefuseChunk("object %d: entry at %u lies outside the file", index, entryOffset);
        return;
    }
    auto word = [e](uint32_t at) { return LoadU32(e + at); };
    auto setFlag = [this](uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; };
    spriteIndex = SpriteFromWord(word(4));
    setFlag(OBJECTDEF_VISIBLE, word(8) != 0);
    setFlag(OBJECTDEF_ROLLBACK_MANAGED, word(12) != 0);
    setFlag(OBJECTDEF_SOLID, word(16) != 0);
    depth = int32_t(word(20));
    setFlag(OBJECTDEF_PERSISTENT, word(24) != 0);
    parentIndex = int32_t(word(28));
    maskIndex = int32_t(word(32));
    uint32_t next = 36;
    if (physics) {
        usesPhysics = word(36) != 0;
        sensor = word(40) != 0;
        shapeKind = int32_t(word(44));
        density = F32At(e + 48);
        restitution = F32At(e + 52);
        collisionGroup = int32_t(word(56));
        linearDamping = F32At(e + 60);
        angularDamping = F32At(e + 64);
        pointCount = int32_t(word(68));
        if (newPhysics) {
            friction = F32At(e + 72);
            awake = word(76) != 0;
            kinematic = word(80) != 0;
        } else {
            friction = 0.2f;
            awake = true;
            kinematic = false;
        }
        const uint32_t pointsAt = newPhysics ? 84 : 72;
        const uint8_t* points =
            pointCount >= 0 ? FileAt(uint64_t(entryOffset) + pointsAt, uint64_t(pointCount) * 8) : nullptr;
        if (points == nullptr) {
            GameData_RefuseChunk("object %d: %d physics points do not fit in the file", index, pointCount);
            pointCount = 0;
            return;
        }
        physicsPoints.resize(size_t(pointCount));
        for (int32_t i = 0; i < pointCount; ++i)
            physicsPoints[size_t(i)] = {F32At(points + 8 * i), F32At(points + 8 * i + 4)};
        next = pointsAt + uint32_t(pointCount) * 8;
    }
    ReadEventTable(entryOffset + next);
}

void CObjectDef::ReadEventTable(uint32_t tableOffset)
{
    const uint8_t* table = FileAt(tableOffset, 4);
    const uint32_t typeCount = table ? LoadU32(table) : 0;
    if (table == nullptr || FileAt(uint64_t(tableOffset) + 4, uint64_t(typeCount) * 4) == nullptr) {
        GameData_RefuseChunk("object %d: event table at %u does not fit in the file", index, tableOffset);
        return;
    }
    for (uint32_t t = 0; t < typeCount && !GameData_Refused(); ++t) {
        const uint32_t listOffset = LoadU32(table + 4 + 4 * t);
        const uint8_t* list = FileAt(listOffset, 4);
        const uint32_t count = list ? LoadU32(list) : 0;
        if (list == nullptr || FileAt(uint64_t(listOffset) + 4, uint64_t(count) * 4) == nullptr) {
            GameData_RefuseChunk("object %d: event list %u at %u does not fit in the file", index, t, listOffset);
            return;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t entry = LoadU32(list + 4 + 4 * k);
            const uint8_t* subtype = FileAt(entry, 4);
            if (subtype == nullptr) {
                GameData_RefuseChunk("object %d: event entry at %u lies outside the file", index, entry);
                return;
            }
            auto* event = new CEvent();
            event->objectIndex = index;
            event->Load(entry + 4);
            // A repeated key keeps the last record.
            DefineEvent(int32_t(t), int32_t(LoadU32(subtype)), event);
        }
    }
}

// ---- Hierarchy ---------------------------------------------------------------------------

void CObjectDef::InheritEvents()
{
    for (int32_t at = parentIndex; at >= 0;) {
        const CObjectDef* ancestor = Object_FindByIndex(at);
        if (ancestor == nullptr) return;
        ancestor->events.ForEach([this](uint64_t key, CEvent* e) {
            if (events.Find(key) == nullptr) events.Insert(key, e);
        });
        at = ancestor->parentIndex;
    }
}

void CObjectDef::AddCollisionForDescendants(CEvent* event, CObjectDef* other, int32_t type)
{
    for (CObjectDef* child : other->children) {
        const uint64_t key = EventKey(type, child->index);
        if (events.Find(key) != nullptr) continue;
        events.Insert(key, event);
        AddCollisionForDescendants(event, child, type);
    }
}

void CObjectDef::ExpandCollisionEvents()
{
    if ((flags & OBJECTDEF_COLLISIONS_EXPANDED) != 0) return;
    if (parent != nullptr) parent->ExpandCollisionEvents();
    std::vector<std::pair<CEvent*, CObjectDef*>> pairs;
    events.ForEach([&pairs](uint64_t key, CEvent* e) {
        if (EventKeyType(key) != EVENT_COLLISION) return;
        CObjectDef* other = Object_FindByIndex(EventKeySubtype(key));
        if (other != nullptr && !other->children.empty()) pairs.emplace_back(e, other);
    });
    for (const auto& [event, other] : pairs) AddCollisionForDescendants(event, other, EVENT_COLLISION);
    if (parent != nullptr) {
        parent->events.ForEach([this](uint64_t key, CEvent* e) {
            if (EventKeyType(key) != EVENT_COLLISION || !Object_Exists(EventKeySubtype(key))) return;
            if (events.Find(key) == nullptr) events.Insert(key, e);
        });
    }
    flags |= OBJECTDEF_COLLISIONS_EXPANDED;
}
