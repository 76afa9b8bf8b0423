/*
 * A plain value type of three floats with componentwise arithmetic and Euclidean length. z
 * defaults to 0, so a 2D point is made or set with two arguments and carries z through every
 * operation unchanged. The binary operators return new vectors, while the compound ones change
 * this vector and return it, so calls can be chained.
 */
#pragma once

#include <cmath>

// A point or vector in picture or window space; z is 0 for 2D points.
class ofVec3f {
public:
    float x = 0, y = 0, z = 0;

    ofVec3f() = default;
    ofVec3f(float x, float y, float z = 0) : x(x), y(y), z(z) {}

    ofVec3f operator+(const ofVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    ofVec3f operator-(const ofVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    ofVec3f operator*(float f) const { return {x * f, y * f, z * f}; }
    ofVec3f operator/(float f) const { return {x / f, y / f, z / f}; }
    ofVec3f& operator+=(const ofVec3f& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    ofVec3f& operator-=(const ofVec3f& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    ofVec3f& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    // Compares exactly, with no tolerance.
    bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const ofVec3f& o) const { return !(*this == o); }

    void set(float nx, float ny, float nz = 0) {
        x = nx;
        y = ny;
        z = nz;
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // From (0, 0) to (3, 4) this gives 5.
    float distance(const ofVec3f& o) const { return (*this - o).length(); }
};

using ofPoint = ofVec3f;
