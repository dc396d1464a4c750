// Registration of the matrix_* builtins and the script matrix stack.
#pragma once

void Matrix_AddFunctions();
// The two halves, for a table that puts other builtins between them: matrix_get
// .. matrix_inverse, then the stack builtins (which reset the stack).
void Matrix_AddBuildFunctions();
void Matrix_AddStackFunctions();
// The stack back to its base: top 0, slot 0 the identity.
void MatrixStack_Reset();
