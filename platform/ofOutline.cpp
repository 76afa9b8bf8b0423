/*
 * Draws an ofOutline from client-side vertex arrays. clear and addVertex only edit the point list
 * and mark the fill stale. draw either tessellates when needed and issues one multi-draw call per
 * run, or draws the raw points as a line loop, then restores the client state and the colour.
 */
#include "ofOutline.h"

#include "ofGraphics.h"

#include <GL/gl.h>
#include <GL/glext.h>

void ofOutline::clear() {
    points.clear();
    fillCurrent = false;
}

void ofOutline::addVertex(float x, float y) {
    points.push_back(x);
    points.push_back(y);
    fillCurrent = false;
}

void ofOutline::draw() {
    if (points.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (ofGetFill()) {
        if (!fillCurrent)
            tessellate();
        glVertexPointer(2, GL_FLOAT, 0, fillVertices.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours(fillVertices.size() / 2));
        for (const Run& run : fillRuns)
            glMultiDrawArrays(run.mode, &fillFirsts[run.from], &fillCounts[run.from], run.count);
    } else {
        glVertexPointer(2, GL_FLOAT, 0, points.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours(size()));
        glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(size()));
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // A colour array leaves the current colour undefined; what follows may draw in it.
    ofSetColor(ofGetColor());
}

const unsigned char* ofOutline::colours(size_t count) {
    ofColor colour = ofGetColor();
    // A new colour discards the cached bytes, and only missing vertices are appended: with 10
    // cached and 16 needed, 6 are added.
    if (colour != colourArrayOf)
        colourArray.clear();
    colourArrayOf = colour;
    for (size_t i = colourArray.size() / 4; i < count; ++i)
        colourArray.insert(colourArray.end(), {colour.r, colour.g, colour.b, colour.a});
    return colourArray.data();
}

void ofOutline::tessellate() {
    // One tessellator, built once and shared by every outline.
    static ofTessellator tessellator;
    std::vector<ofTessellator::Primitive> primitives;
    tessellator.fill(points, fillVertices, primitives);
    fillFirsts.clear();
    fillCounts.clear();
    fillRuns.clear();
    // The primitives keep the tessellator's order; the runs only group neighbours.
    for (const ofTessellator::Primitive& p : primitives) {
        if (fillRuns.empty() || fillRuns.back().mode != p.mode)
            fillRuns.push_back({p.mode, fillFirsts.size(), 0});
        fillFirsts.push_back(p.first);
        fillCounts.push_back(p.count);
        ++fillRuns.back().count;
    }
    fillCurrent = true;
}
