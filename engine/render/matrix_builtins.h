// Registration of the matrix_* builtins and the script matrix stack.
#pragma once

void Matrix_AddFunctions();
// The stack back to its base: top 0, slot 0 the identity.
void MatrixStack_Reset();
