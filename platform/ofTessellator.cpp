/*
 * Wraps a GLU tessellator whose callbacks write into the vectors that fill points at. begin opens
 * a primitive at the current vertex count, vertex appends an x, y pair and counts it, and combine
 * supplies new vertices where edges cross. The this pointer travels as polygon data, which is how
 * the static callbacks find the object.
 */
#include "ofTessellator.h"

ofTessellator::ofTessellator() : tess(gluNewTess()) {
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(combine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // A fixed normal along z spares the tessellator from working out the plane of a flat outline.
    gluTessNormal(tess, 0, 0, 1);
}

ofTessellator::~ofTessellator() {
    gluDeleteTess(tess);
}

void ofTessellator::fill(const std::vector<float>& outline, std::vector<float>& out,
                         std::vector<Primitive>& outPrimitives) {
    out.clear();
    outPrimitives.clear();
    vertices = &out;
    primitives = &outPrimitives;
    // The tessellator keeps pointers to the corners, so they must not move while it runs.
    corners.clear();
    // Reserving the full count means push_back never reallocates, so the pointers given to
    // gluTessVertex stay valid.
    corners.reserve(outline.size() / 2);
    gluTessBeginPolygon(tess, this);
    gluTessBeginContour(tess);
    // Only whole pairs are taken: a trailing odd value is ignored.
    for (size_t i = 0; i + 1 < outline.size(); i += 2) {
        corners.push_back({outline[i], outline[i + 1], 0});
        gluTessVertex(tess, corners.back().data(), corners.back().data());
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    // Crossing vertices are needed only until the polygon ends.
    crossings.clear();
    vertices = nullptr;
    primitives = nullptr;
}

void ofTessellator::begin(GLenum mode, void* self) {
    ofTessellator& t = *static_cast<ofTessellator*>(self);
    // vertices holds x, y pairs, so half its size is the index of the next vertex.
    t.primitives->push_back({mode, static_cast<GLint>(t.vertices->size() / 2), 0});
}

void ofTessellator::vertex(void* data, void* self) {
    ofTessellator& t = *static_cast<ofTessellator*>(self);
    const GLdouble* v = static_cast<const GLdouble*>(data);
    t.vertices->push_back(static_cast<float>(v[0]));
    t.vertices->push_back(static_cast<float>(v[1]));
    ++t.primitives->back().count;
}

void ofTessellator::combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* self) {
    ofTessellator& t = *static_cast<ofTessellator*>(self);
    t.crossings.push_back({coords[0], coords[1], coords[2]});
    *out = t.crossings.back().data();
}
