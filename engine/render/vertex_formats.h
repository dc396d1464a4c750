// Script vertex formats: ordered elements (type, usage) laid out without gaps,
// registered under ids with bit 24 set so they never meet the built-in batch
// layouts 16, 24 and 36. At most one format is under construction.
// Invariants: ids only grow (never reused); a record's stride is the end of its
// last element; the usage mask has bit (1 << usage) for every element.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu.h"

inline constexpr uint32_t kVertexFormatIdBit = 0x1000000;

enum VertexElementType : int32_t {
    kVertexFloat1 = 1,
    kVertexFloat2,
    kVertexFloat3,
    kVertexFloat4,
    kVertexColour,
    kVertexUByte4
};
enum VertexElementUsage : int32_t { kUsagePosition = 1, kUsageColour = 2, kUsageNormal = 3, kUsageTexCoord = 4 };

// The attribute location a vertex shader reads {usage, semantic index} from, the same for the
// built-in and the user shaders and the device (-1: not read).
inline int32_t VertexUsage_Location(int32_t usage, int32_t index = 0)
{
    return usage < 0 || index < 0 ? -1 : Gpu_InputLocation(uint32_t(usage), uint32_t(index));
}

struct VertexElement {
    int32_t offset = 0, type = 0, usage = 0;
    uint32_t bit = 0;
};

// One input-element description: usage (its semantic), semantic index, format and offset.
struct VertexInputElement {
    int32_t usage = 0, semanticIndex = 0;
    GpuElementFormat format = GpuElementFormat::Float4;
    uint32_t offset = 0;
};

struct VertexFormat {
    uint32_t id = 0;
    std::vector<VertexElement> elements;
    uint32_t allElements = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0;
    std::vector<VertexInputElement> inputElements;

    void AddElement(int32_t type, int32_t usage, uint32_t bit);
};

// The byte size of an element type; 0 for unknown types.
int32_t VertexElement_Size(int32_t type);
VertexFormat* VertexFormat_Find(uint32_t id);
void VertexFormat_BuildInputElements(VertexFormat* format);
void VertexFormat_ReleaseInputElements(VertexFormat* format);
// The format has a position and a colour, so the built-in shaders can draw it.
inline bool VertexFormat_HasPositionAndColour(uint32_t usageMask) { return (usageMask & 6) == 6; }

// The builder behind the vertex_format_* builtins.
bool VertexFormat_Building();
void VertexFormat_BeginBuild();
// The next element's bit (0 after 32 elements).
uint32_t VertexFormat_NextBit();
void VertexFormat_AddToBuild(int32_t type, int32_t usage);
// Registers the format under construction and answers its id.
uint32_t VertexFormat_EndBuild();
// Flushes the batch, then drops the format; nothing for an unknown id.
void VertexFormat_Delete(uint32_t id);
int32_t VertexFormat_Count();
// Forgets every format and the builder (tests, game end); the id counter restarts.
void VertexFormat_FreeAll();
