#pragma once
// The canvas takes the shape of the window: a phone's 1080x1920 when the window is at
// least as tall as it is wide, 1920x1080 when it is wider. Screens are laid out for the
// phone in their files; a node says what it does on the other shape, and the same node
// moves between the two when the window turns, keeping whatever state it holds:
//
//   "anchor": "top" | "bottom" | "left" | "right" | "topLeft" | ... keeps the node's
//             distance from that edge of its parent when the parent changes size;
//   "landscape": {"pos": [x, y], "size": [w, h], "scale": [sx, sy], "fontSize": n,
//                 "spacing": n} replaces those fields on the wide canvas.
//
// A node as wide (or as tall) as a parent that changes size, centred on it on that axis,
// keeps covering it: backdrops, title bars, full-screen panels. A canvas root's parent is
// the canvas itself. A move between shapes adds the difference of the two shapes' values,
// so what code did to a node since (a row moved down, a toast risen) is kept.
#include "engine/Event.h"
#include "engine/Node.h"

namespace shell {

enum class CanvasShape { Portrait, Landscape };

// The shape for a window of w x h pixels: landscape only when wider than tall.
CanvasShape ShapeFor(int width, int height);
// The canvas's size in reference pixels.
engine::Vec2 CanvasSize(CanvasShape shape);
CanvasShape CurrentCanvasShape();
inline engine::Vec2 CurrentCanvasSize() { return CanvasSize(CurrentCanvasShape()); }

// Moves every node that has a layout of its own to `shape`: all of them when the shape
// changes, else only those built since the last call. Call before a frame is laid out.
void SetCanvasShape(CanvasShape shape);

// Raised once a turn has moved the laid-out nodes, for what code placed from them (the
// cards lying on the table).
engine::Event<>& CanvasTurned();

// Makes a node that code built beside a laid-out one (a complaint line under its field)
// turn with it: it moves between shapes as `leader` moves relative to `node`'s parent.
// The node's values now are those of the current shape.
void TurnWith(engine::Node& node, const engine::Node& leader);

// Installs the loader's hook that reads "anchor" and "landscape" (idempotent).
void RegisterCanvasLayout();

}  // namespace shell
