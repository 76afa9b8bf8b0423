#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <deque>
#include <vector>

// Cuts a closed outline into triangles by the odd winding rule, concave and self-crossing
// outlines too, with the GLU tessellator. Works on the processor alone: no GL context needed.
class ofTessellator {
public:
    // One primitive of the fill: mode is GL_TRIANGLES, GL_TRIANGLE_FAN or GL_TRIANGLE_STRIP,
    // over count vertices from first.
    struct Primitive {
        GLenum mode;
        GLint first;
        GLsizei count;
    };

    ofTessellator();
    ~ofTessellator();
    ofTessellator(const ofTessellator&) = delete;
    ofTessellator& operator=(const ofTessellator&) = delete;

    // The fill of the outline through the x, y pairs of outline: its vertices as x, y pairs
    // and its primitives, in the order the tessellator gives them. Both outputs are replaced.
    void fill(const std::vector<float>& outline, std::vector<float>& vertices,
              std::vector<Primitive>& primitives);

private:
    using Vertex = std::array<GLdouble, 3>;

    static void begin(GLenum mode, void* self);
    static void vertex(void* data, void* self);
    static void combine(GLdouble coords[3], void* neighbours[4], GLfloat weights[4], void** out,
                        void* self);

    GLUtesselator* tess;
    std::vector<Vertex> corners;
    // Where edges cross, the tessellator needs a new vertex that lives until the polygon ends.
    std::deque<Vertex> crossings;
    std::vector<float>* vertices = nullptr;
    std::vector<Primitive>* primitives = nullptr;
};
