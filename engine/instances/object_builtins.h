// The object builtins of the resource table: existence, name, parent,
// ancestry, sprite, mask and the solid, visible, persistent and physics flags
// of an object definition, read and changed by object index.
#pragma once

void Object_AddFunctions();
