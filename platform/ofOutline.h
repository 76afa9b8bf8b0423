#pragma once

#include "ofColor.h"
#include "ofTessellator.h"

#include <cstddef>
#include <vector>

// A closed outline through window points, kept as vertex arrays so that it is drawn with a
// few calls however many points it has. It draws what ofBeginShape, ofVertex and
// ofEndShape(true) draw through the same points: with fill on, the outline filled by the odd
// winding rule (tessellated on the first filled drawing after the points change); with fill
// off, a line loop of the current line width. Main thread; setting points needs no GL context.
class ofOutline {
public:
    void clear();
    void addVertex(float x, float y);
    size_t size() const { return points.size() / 2; }

    // Draws in the current colour and style; inside a frame.
    void draw();

private:
    void tessellate();
    // The current colour for each of count vertices.
    const unsigned char* colours(size_t count);

    // Primitives of one mode that follow each other in the fill, drawn in one call.
    struct Run {
        GLenum mode;
        size_t from;
        GLsizei count;
    };

    std::vector<float> points;
    bool fillCurrent = false;
    std::vector<float> fillVertices;
    std::vector<GLint> fillFirsts;
    std::vector<GLsizei> fillCounts;
    std::vector<Run> fillRuns;
    // The vertices carry the colour themselves: a colour that changes between outlines is then
    // vertex data to the driver, not a change of state.
    std::vector<unsigned char> colourArray;
    ofColor colourArrayOf;
};
