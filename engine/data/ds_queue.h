// The queue, stack and priority queue behind ds_queue, ds_stack and ds_priority handles.
//
// Every slot of an allocated array holds an owned value; a slot that holds no item holds
// the number 0. Queue: 0 <= head <= tail <= capacity, items are head to tail - 1. Stack:
// items 0 to count - 1, top last. Priority: entry i is (values[i], priorities[i]), unsorted;
// both arrays always have the same capacity. Arrays grow 16 slots at a time.
#pragma once

#include <cstdint>

#include "script/value.h"

class DS_GCProxy;

class CDS_Queue {
public:
    int32_t tail = 0;
    int32_t head = 0;
    int32_t capacity = 0;
    RValue* items = nullptr;
    DS_GCProxy* proxy = nullptr;

    CDS_Queue() = default;
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // Copies the head into out (released first), empties its slot and drops it; false when empty.
    bool Dequeue(RValue* out);
    RValue* Head() const { return head == tail ? nullptr : &items[head]; }
    RValue* Tail() const { return head == tail ? nullptr : &items[tail - 1]; }
    int32_t Size() const { return tail - head; }
    bool Empty() const { return head == tail; }
    void Clear();
    // Null clears; the queue itself as source leaves it as it is.
    void Assign(const CDS_Queue* source);
    // The text form: a new[] text the caller deletes; a text that fails to read changes nothing.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
};

class CDS_Stack {
public:
    int32_t count = 0;
    int32_t capacity = 0;
    RValue* items = nullptr;
    DS_GCProxy* proxy = nullptr;

    CDS_Stack() = default;
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // Copies the top into out (released first) and drops it from the stack; false when empty.
    bool Pop(RValue* out);
    RValue* Top() const { return count == 0 ? nullptr : &items[count - 1]; }
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Assign(const CDS_Stack* source);
    // The text form: a new[] text the caller deletes; a text that fails to read changes nothing.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);
};

class CDS_Priority {
public:
    int32_t count = 0;
    int32_t valueCapacity = 0;
    RValue* values = nullptr;
    int32_t priorityCapacity = 0;
    RValue* priorities = nullptr;
    DS_GCProxy* proxy = nullptr;

    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value) const;
    void DeleteValue(const RValue* value);
    // out becomes the number 0, then (when not empty) the value of the extreme entry.
    void DeleteMax(RValue* out);
    void DeleteMin(RValue* out);
    RValue* FindMax() const;
    RValue* FindMin() const;
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Assign(const CDS_Priority* source);
    // The text form: a new[] text the caller deletes; a text that fails to read changes nothing.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

private:
    // Index of the highest (sign 1) or lowest (sign -1) priority, ties to the lowest index; -1 when empty.
    int32_t Extreme(int sign) const;
    int32_t IndexOf(const RValue* value) const;
    void RemoveAt(int32_t index);
};
