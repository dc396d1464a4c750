// The running-ramp list is a singly linked list of nodes from the library allocator.
#include "audio/dval_gain_ramp.h"

#include "audio/dval_platform.h"

namespace {

struct RampNode {
    GainRamp* ramp;
    RampNode* next;
};

RampNode* g_running = nullptr;

} // namespace

void GainRamp_Forget(GainRamp* ramp)
{
    RampNode** link = &g_running;
    while (*link != nullptr) {
        RampNode* node = *link;
        if (node->ramp == ramp) {
            *link = node->next;
            DVAL_Free(node);
        } else {
            link = &node->next;
        }
    }
}

void GainRamp::Set(float target, int64_t milliseconds)
{
    GainRamp_Forget(this);
    m_target = target;
    const int64_t now = DVAL_NowNanos();
    if (milliseconds > 0) {
        m_start = m_current;
        m_change = m_target - m_start;
        m_startTime = now;
        const int64_t duration = milliseconds * 1000000;
        m_endTime = now + duration;
        m_inverseDuration = 1.0f / float(duration);
        auto* node = static_cast<RampNode*>(DVAL_Alloc(sizeof(RampNode)));
        node->ramp = this;
        node->next = g_running;
        g_running = node;
    } else {
        m_current = target;
        m_endTime = now;
    }
}

bool GainRamp::AdvanceTo(int64_t now)
{
    if (now >= m_endTime) {
        m_current = m_target;
        return false;
    }
    float t = float(now - m_startTime) * m_inverseDuration;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    m_current = m_start + t * m_change;
    return true;
}

void GainRamp_AdvanceAll()
{
    const int64_t now = DVAL_NowNanos();
    RampNode** link = &g_running;
    while (*link != nullptr) {
        RampNode* node = *link;
        if (node->ramp->AdvanceTo(now)) {
            link = &node->next;
        } else {
            *link = node->next;
            DVAL_Free(node);
        }
    }
}

int32_t GainRamp_RunningCount(const GainRamp* ramp)
{
    int32_t count = 0;
    for (RampNode* node = g_running; node != nullptr; node = node->next)
        if (node->ramp == ramp) ++count;
    return count;
}

int32_t GainRamp_RunningTotal()
{
    int32_t count = 0;
    for (RampNode* node = g_running; node != nullptr; node = node->next) ++count;
    return count;
}
