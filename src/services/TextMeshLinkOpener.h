#pragma once
// Links inside a rich text: <link="privacy">Privacy Policy</link>. A tap on the text finds
// the link under the finger; "privacy" and "terms" open their pages, any other id and a tap
// beside every link do nothing.
//
// Where a link lies is worked out from the text alone, the way the renderer lays it out
// (words wrapped to the node's width, lines centred or aligned as the text says), with
// glyphs taken at an average width: a finger is wider than the error, and the same answer
// holds with or without a window.
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Widgets.h"

namespace links {

struct LinkSpan {
  std::string id;
  std::size_t begin = 0, end = 0;  // characters of the shown text, end excluded
};

// The shown text of a rich text (tags removed, "<br>" and a written "\n" as line breaks,
// counted in characters rather than bytes) and its links.
std::u32string ShownText(const std::string& rich, std::vector<LinkSpan>* spans);

// The link under a point given in the text's own rectangle: `x` from its left edge,
// `y` from its top edge, both in canvas pixels, for a rectangle `width` x `height` and a
// font of `fontSize` canvas pixels.
std::optional<std::string> LinkAt(const std::string& rich, float fontSize, engine::TextAlign align, float width,
                                  float height, float x, float y);

}  // namespace links

class TextMeshLinkOpener : public engine::Component {
 public:
  // Puts an opener on a rich text node and lets the node receive taps.
  static TextMeshLinkOpener* Attach(engine::Text& text);

  // A tap at a canvas point (centre origin, y up, as the input router gives it).
  void OnTapAt(engine::Vec2 canvasPoint);
  // A tap on the link `id` of this text, as drive mode asks for it; false when the text
  // has no such link.
  bool TapLink(const std::string& id);
  // "privacy" and "terms" open their pages; anything else nothing.
  static void OpenLink(const std::string& id);
};
