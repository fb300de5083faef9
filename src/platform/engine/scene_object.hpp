// A handle to one object of the current scene: an index into the world's object table plus the
// generation of that slot, so a handle to a removed object never reaches the object that reuses its slot.
#pragma once

#include <cstdint>
#include <functional>

namespace loaf {

struct SceneObject {
  static constexpr std::uint32_t kNone = 0xffffffffu;
  std::uint32_t index = kNone;
  std::uint32_t generation = 0;

  constexpr bool valid() const { return index != kNone; }
  constexpr explicit operator bool() const { return valid(); }
  constexpr bool operator==(const SceneObject&) const = default;
};

}  // namespace loaf

template <>
struct std::hash<loaf::SceneObject> {
  std::size_t operator()(const loaf::SceneObject& o) const noexcept {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(o.generation) << 32) ^ o.index);
  }
};
