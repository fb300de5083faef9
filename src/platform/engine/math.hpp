// Small value types shared by the engine and the game: vectors, colours, rectangles.
#pragma once

#include <cmath>

namespace loaf {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float px, float py, float pz = 0.0f) : x(px), y(py), z(pz) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  constexpr bool operator==(const Color&) const = default;
};

// An axis-aligned rectangle in world units (z of both corners is ignored for hit tests).
struct Rect {
  Vec3 min;
  Vec3 max;

  Vec3 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f}; }
  // Strictly inside: a point on an edge is outside.
  bool containsStrict(float px, float py) const {
    return min.x < px && px < max.x && min.y < py && py < max.y;
  }
  bool contains(float px, float py) const { return min.x <= px && px <= max.x && min.y <= py && py <= max.y; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

}  // namespace loaf
