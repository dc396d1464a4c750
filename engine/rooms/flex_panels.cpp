// The flex-panel node table.
#include "rooms/flex_panels.h"

#include <cstddef>
#include <vector>

namespace {

struct FlexNode {
    kv::uilayer::UILayerContainer* container = nullptr;
};

std::vector<FlexNode*>& Nodes()
{
    static std::vector<FlexNode*> nodes;
    return nodes;
}

FlexNode* NodeAt(int32_t id)
{
    auto& t = Nodes();
    return id >= 0 && std::size_t(id) < t.size() ? t[std::size_t(id)] : nullptr;
}

} // namespace

int32_t FlexPanel_CreateNode(kv::uilayer::UILayerContainer* container)
{
    auto* node = new FlexNode();
    node->container = container;
    Nodes().push_back(node);
    return int32_t(Nodes().size() - 1);
}

void FlexPanel_DeleteNode(int32_t id)
{
    if (FlexNode* node = NodeAt(id)) {
        delete node;
        Nodes()[std::size_t(id)] = nullptr;
    }
}

bool FlexPanel_NodeExists(int32_t id) { return NodeAt(id) != nullptr; }

kv::uilayer::UILayerContainer* FlexPanel_GetNodeContainer(int32_t id)
{
    FlexNode* node = NodeAt(id);
    return node != nullptr ? node->container : nullptr;
}

void FlexPanel_FreeNodes()
{
    for (FlexNode* node : Nodes()) delete node;
    Nodes().clear();
}
