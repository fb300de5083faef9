// The shape of a play-through: scenes by index, each with its controller and where its steps lead. The
// game lists its scenes once (src/frame/scene_table.hpp) and hands the list over with its registration;
// the command line, the scenario reader, autoplay and the scene check read the count, the routes, the
// chapters' hub and the end scene from it, so none of them holds a scene number of its own.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace loaf {

// What a scene is to the flow: one scene opens the chapters by its routes, one ends the play-through.
enum class SceneKind { plain, hub, end };

// The full-screen ad a scene's controller brings up, so the platform can draw it ahead.
enum class SceneAd { none, interstitial, video };

struct SceneEntry {
  int index;
  std::string_view controller;
  std::string_view content;
  // What `next`/`nextButton` loads (the title's play, the end scene's home); -1 where the scene routes by
  // its own steps only.
  int next;
  // The other scenes it may load: the hub's chapters in the order it opens them; the end scene's replay.
  std::array<int, 3> routes{-1, -1, -1};
  SceneKind kind = SceneKind::plain;
  SceneAd ad = SceneAd::none;
};

class SceneTable {
 public:
  constexpr SceneTable() = default;
  constexpr explicit SceneTable(std::span<const SceneEntry> rows) : rows_(rows) {}

  constexpr int count() const { return static_cast<int>(rows_.size()); }
  constexpr bool contains(int index) const { return index >= 0 && index < count(); }
  constexpr std::span<const SceneEntry> rows() const { return rows_; }
  // The row of scene `index`; nullptr for an index the table does not hold.
  constexpr const SceneEntry* at(int index) const {
    return contains(index) ? &rows_[static_cast<std::size_t>(index)] : nullptr;
  }

  // The first scene of a kind (-1: none).
  constexpr int first(SceneKind kind) const {
    for (const SceneEntry& e : rows_) {
      if (e.kind == kind) return e.index;
    }
    return -1;
  }
  constexpr int hub() const { return first(SceneKind::hub); }
  constexpr int end() const { return first(SceneKind::end); }

  // What scene `index`'s next step loads (-1: none).
  constexpr int next(int index) const {
    const SceneEntry* e = at(index);
    return e ? e->next : -1;
  }
  // The chapter the hub opens on its `visit`-th arrival, from 1 (-1: none; the hub stays).
  constexpr int chapter(int visit) const {
    const SceneEntry* e = at(hub());
    if (!e || visit < 1 || visit > static_cast<int>(e->routes.size())) return -1;
    return e->routes[static_cast<std::size_t>(visit - 1)];
  }
  // The end scene's replay.
  constexpr int replay() const {
    const SceneEntry* e = at(end());
    return e ? e->routes[0] : -1;
  }
  // May scene `from` load scene `to`?
  constexpr bool routesTo(int from, int to) const {
    const SceneEntry* e = at(from);
    if (!e || to < 0) return false;
    if (e->next == to) return true;
    for (int r : e->routes) {
      if (r == to) return true;
    }
    return false;
  }

  // "0 to 20", for messages about a scene index.
  std::string range() const { return "0 to " + std::to_string(count() - 1); }

 private:
  std::span<const SceneEntry> rows_{};
};

// The object that carries a scene's controller: "scene_9" for scene 8 and so on.
inline std::string controllerObjectName(int sceneIndex) {
  return "scene_" + std::to_string(sceneIndex + 1);
}

}  // namespace loaf
