#pragma once
// Whether a frame can be read: every visible text drawn with enough contrast against what
// lies under it, large enough, and inside its own rect and the widget that holds it.
// The frame is drawn off-screen with the software renderer, as a screenshot is.
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace app {

struct ReadabilityRules {
  double minContrast = 4.5;  // as for body text on the web
  int minPixels = 0;         // smallest font size in output pixels (0: any)
  float slack = 2;           // output pixels a block may pass its rect by (rounding)
};

struct TextProblem {
  std::string where;  // node names from the scene root
  std::string text;
  std::string what;   // "contrast 2.1:1", "leaves its rect by 14 px", ...
};

struct ReadabilityReport {
  int texts = 0;  // visible texts checked
  std::vector<TextProblem> problems;
};

// Draws the roots at width x height and checks every text drawn (a PNG of the frame is
// written when `pngFile` is not empty).
ReadabilityReport CheckReadability(const std::vector<engine::Node*>& roots, int width, int height,
                                   const ReadabilityRules& rules, const std::string& pngFile = {});

// The contrast ratio of two opaque colours (1 to 21), from their relative luminance.
double ContrastRatio(int r1, int g1, int b1, int r2, int g2, int b2);

// The drive command "readability" of the desktop build:
// {"cmd":"readability","window":"540x960","minPixels":12,"file":"shot.png"} answers
// {"ok":true,"texts":N,"problems":[{"where","text","what"}...]}.
void RegisterReadabilityCommand();

}  // namespace app
