#pragma once
// Geometry that drawing and pointer input must agree on, kept free of SDL so that the
// hit tests run in plain unit tests: the letterboxed canvas, rectangles of nodes, the
// scroll offset of a scroll view's content and the open list of a drop-down.
#include <vector>

#include "engine/Node.h"

namespace engine {
class Dropdown;
class ScrollView;
}  // namespace engine

namespace app {

// The reference canvas: 1080x1920 pixels on a phone's shape, 1920x1080 on a window wider
// than tall (shell/CanvasShape.h); origin at its centre, y up.

// An axis-aligned rectangle in canvas pixels (centre-based, y up).
struct CanvasRect {
  float left = 0, bottom = 0, right = 0, top = 0;
  static CanvasRect FromCentre(engine::Vec2 centre, engine::Vec2 size);
  float Width() const { return right - left; }
  float Height() const { return top - bottom; }
  bool Contains(engine::Vec2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
  CanvasRect Intersect(const CanvasRect& o) const;
  bool Empty() const { return right <= left || top <= bottom; }
};

// The node's rectangle on the canvas (negative scales fold back to a positive size).
CanvasRect NodeRect(const engine::Node& node);

// How the canvas sits in an output of w x h pixels: scaled to fit, aspect kept, centred.
struct CanvasView {
  int outputWidth = 1080;
  int outputHeight = 1920;
  float canvasWidth = 1080;  // the canvas of the output's shape
  float canvasHeight = 1920;
  float scale = 1;
  float offsetX = 0;  // output pixel of the canvas's left edge
  float offsetY = 0;  // output pixel of the canvas's top edge

  static CanvasView Fit(int outputWidth, int outputHeight);
  // Output pixel (origin top-left, y down) to canvas point, and back.
  engine::Vec2 ToCanvas(float x, float y) const;
  float ScreenX(float canvasX) const { return offsetX + (canvasX + canvasWidth / 2) * scale; }
  float ScreenY(float canvasY) const { return offsetY + (canvasHeight / 2 - canvasY) * scale; }
};

// Gives the canvas the shape of an output of w x h pixels, moving the nodes that have a
// layout for that shape. Call before ApplyLayouts whenever the output may have changed.
void FitCanvas(int outputWidth, int outputHeight);

// Lays out what is derived from other state before a frame is drawn or hit-tested:
// horizontal layouts, and the content of scroll views placed from normalizedPosition.
void ApplyLayouts(const std::vector<engine::Node*>& roots);

// The distance the content of a scroll view can travel on each axis (0 when it fits).
engine::Vec2 ScrollRange(engine::ScrollView& view);

// The open list of a drop-down: one row per option below the closed box (above it when
// there is no room below), as many rows as fit on the canvas, starting at `firstRow`.
struct DropdownList {
  int firstRow = 0;
  int visibleRows = 0;
  float rowHeight = 0;
  CanvasRect frame;  // all visible rows
  CanvasRect Row(int option) const;  // the rectangle of option `option` (must be visible)
};
DropdownList LayoutDropdownList(const engine::Dropdown& dropdown, int firstRow);
// The first row that keeps `firstRow` inside the options.
int ClampDropdownFirstRow(const engine::Dropdown& dropdown, int firstRow);

}  // namespace app
