// The untextured shapes: points, lines, wide lines, arrows, rectangles,
// rounded rectangles, ellipses, triangles, buttons, health bars, user
// primitives and the render-target clears. Each writes its vertices straight
// into the vertex batch at the current draw depth; coordinates get the
// primitive pixel offset (draw_builtins.h). Colour words carry alpha on top.
#pragma once

#include <cstdint>

void DrawShapes_AddFunctions();

// Clears: each flushes the batch first (GR_Draw_Clear is display.h's).
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
void GR_Draw_ClearDepth(float depth);
void GR_Draw_ClearStencil(uint32_t value);
void GR_Draw_ClearExt(bool colourGiven, uint32_t word, bool depthGiven, float depth, bool stencilGiven,
                      uint32_t stencil);

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// Corners top-left, top-right, bottom-right, bottom-left; the draw alpha replaces theirs.
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                       bool outline);
void Draw_RectangleDirect(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float xrad, float yrad, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xrad, float yrad, uint32_t c1, uint32_t c2,
                             bool outline);
void GR_Draw_RoundRectEx(float x1, float y1, float x2, float y2, float xrad, float yrad, uint32_t centre, uint32_t edge,
                         bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_EllipseEx(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// The user primitive: begin (kind 1..6, a texture index or -1), vertices, end.
// Returns false (reported) for a texture value that names nothing.
bool GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();

// Per channel a*(1-amount) + b*amount, rounded half to even, low 8 bits kept.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount);
