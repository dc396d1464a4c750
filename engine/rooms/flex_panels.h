// Flex-panel nodes as the UI layers hold them: a table of nodes by id, each
// with the UI-layer container it lays out. Layout itself comes with the flex
// library; this is the node table and the link to the containers.
//
// Invariants: a node's id is its index in the table; ids are never reused (a
// deleted node leaves a null entry and the count never shrinks).
#pragma once

#include <cstdint>

namespace kv::uilayer {
class UILayerContainer;
}

// A new node laying out the container (null for none); answers its id.
int32_t FlexPanel_CreateNode(kv::uilayer::UILayerContainer* container);
void FlexPanel_DeleteNode(int32_t id);
bool FlexPanel_NodeExists(int32_t id);
kv::uilayer::UILayerContainer* FlexPanel_GetNodeContainer(int32_t id);
// Deletes every node (the table starts again at id 0 only after this).
void FlexPanel_FreeNodes();
