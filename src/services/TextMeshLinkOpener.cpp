/*
 * Turns a tap on a rich text into the link under it and opens that link's page. ShownText strips
 * the tags and records each closed link as a character range; LinkAt lays the shown text out in
 * lines, maps a point to a character and looks it up in those ranges. OnTapAt feeds LinkAt with
 * the node's rectangle and scaled font, while TapLink goes by id and needs no geometry. Both end
 * in OpenLink, which decides which ids lead to a page.
 */
#include "services/TextMeshLinkOpener.h"

#include <algorithm>
#include <cctype>

#include "services/WebViewManager.h"

namespace links {
namespace {

// Average glyph advance and line spacing of the game's font, in font sizes.
constexpr float kAdvance = 0.5f;
constexpr float kLineSkip = 1.2f;

// Turns UTF-8 into one code point per element, so that lengths count characters. The lead byte
// tells how many bytes follow: 0xC3 0xA9 has one, so 0xC3 & 0x1f = 3, and 3 << 6 | 0x29 gives 233,
// the letter é.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A stray continuation byte, or a sequence cut off by the end of the string, becomes a '?' and
    // uses up one byte, so the loop moves on and never reads past the end.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
      out += U'?';
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::u32string ShownText(const std::string& rich, std::vector<LinkSpan>* spans) {
  std::string shown;
  // Used as a stack: a closing tag ends the link opened last, and a link still open at the end
  // yields no span.
  std::vector<std::pair<std::string, std::size_t>> open;  // id, start in bytes of `shown`
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> byteSpans;
  for (std::size_t i = 0; i < rich.size();) {
    if (rich[i] == '\\' && i + 1 < rich.size() && rich[i + 1] == 'n') {
      shown += '\n';
      i += 2;
      continue;
    }
    if (rich[i] == '<') {
      const auto end = rich.find('>', i);
      // A '<' without a '>' at most 40 bytes further on is plain text. So is an unknown tag: its
      // '<' is copied and the scan goes on with the next character.
      if (end != std::string::npos && end - i <= 40) {
        const std::string tag = rich.substr(i + 1, end - i - 1);
        const std::string lower = Lower(tag);
        bool known = true;
        if (lower.rfind("link=", 0) == 0) {
          // Cut from the tag as written, not from its lowercase copy, so the id keeps its case.
          std::string id = tag.substr(5);
          if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
            id = id.substr(1, id.size() - 2);
          open.emplace_back(id, shown.size());
        } else if (lower == "/link") {
          if (!open.empty()) {
            byteSpans.push_back({open.back().first, {open.back().second, shown.size()}});
            open.pop_back();
          }
        } else if (lower == "br") {
          shown += '\n';
        } else if (!(lower == "b" || lower == "/b" || lower == "i" || lower == "/i" || lower == "u" || lower == "/u" ||
                     lower == "/color" || lower == "/size" || lower.rfind("color=", 0) == 0 ||
                     lower.rfind("size=", 0) == 0)) {
          known = false;
        }
        if (known) {
          i = end + 1;
          continue;
        }
      }
    }
    shown += rich[i++];
  }
  if (spans) {
    spans->clear();
    // Offsets were taken in bytes; decoding the text before each one turns them into characters.
    // In "é: Terms" a link on the last word runs from byte 4 to 9, but from character 3 to 8.
    for (const auto& [id, range] : byteSpans)
      spans->push_back({id, Decode(shown.substr(0, range.first)).size(), Decode(shown.substr(0, range.second)).size()});
  }
  return Decode(shown);
}

std::optional<std::string> LinkAt(const std::string& rich, float fontSize, engine::TextAlign align, float width,
                                  float height, float x, float y) {
  std::vector<LinkSpan> spans;
  const std::u32string text = ShownText(rich, &spans);
  if (spans.empty() || fontSize <= 0) return std::nullopt;
  const float advance = fontSize * kAdvance;
  // Lines of [begin, end) characters, wrapped between words as the renderer wraps them.
  struct Line {
    std::size_t begin, end;
  };
  std::vector<Line> lines;
  std::size_t lineStart = 0, i = 0;
  float lineWidth = 0;
  // Runs one step past the last character so that the final line is closed too, even an empty one
  // after a trailing break.
  while (i <= text.size()) {
    if (i == text.size() || text[i] == U'\n') {
      lines.push_back({lineStart, i});
      lineStart = i + 1;
      lineWidth = 0;
      ++i;
      continue;
    }
    std::size_t wordEnd = i;
    while (wordEnd < text.size() && text[wordEnd] != U' ' && text[wordEnd] != U'\n') ++wordEnd;
    while (wordEnd < text.size() && text[wordEnd] == U' ') ++wordEnd;
    const float w = static_cast<float>(wordEnd - i) * advance;
    // A word wider than the rectangle still goes on a line of its own. With a font of 20 a glyph
    // is 10 wide, so in a width of 100 "Privacy " (80) and "Policy" (60) become the lines [0, 8)
    // and [8, 14).
    if (width > 0 && lineWidth > 0 && lineWidth + w > width) {
      lines.push_back({lineStart, i});
      lineStart = i;
      lineWidth = 0;
    }
    lineWidth += w;
    i = wordEnd;
  }
  const float lineHeight = fontSize * kLineSkip;
  // The block of lines is centred vertically: two lines of 24 in a height of 100 start at 26, and
  // y = 60 falls in row 1.
  const float top = (height - lineHeight * static_cast<float>(lines.size())) / 2;
  const int row = static_cast<int>((y - top) / lineHeight);
  // The cast rounds toward zero, so a point just above the block would also give row 0; comparing
  // y with top keeps it out.
  if (y < top || row < 0 || row >= static_cast<int>(lines.size())) return std::nullopt;
  const Line line = lines[static_cast<std::size_t>(row)];
  std::size_t shownEnd = line.end;
  while (shownEnd > line.begin && text[shownEnd - 1] == U' ') --shownEnd;  // trailing spaces do not count
  const float shownWidth = static_cast<float>(shownEnd - line.begin) * advance;
  float left = 0;
  if (align == engine::TextAlign::Center) left = (width - shownWidth) / 2;
  else if (align == engine::TextAlign::Right) left = width - shownWidth;
  if (x < left || x >= left + shownWidth) return std::nullopt;
  // In the same example a centred "Policy" starts at 20, and x = 45 gives character 8 + 2 = 10.
  const std::size_t at = line.begin + static_cast<std::size_t>((x - left) / advance);
  // Spans are stored in the order their links close, so of two nested links the inner one is found
  // first.
  for (const auto& span : spans)
    if (at >= span.begin && at < span.end) return span.id;
  return std::nullopt;
}

}  // namespace links

TextMeshLinkOpener* TextMeshLinkOpener::Attach(engine::Text& text) {
  text.raycastTarget = true;
  if (auto* existing = text.GetComponent<TextMeshLinkOpener>()) return existing;
  return text.AddComponent<TextMeshLinkOpener>();
}

void TextMeshLinkOpener::OnTapAt(engine::Vec2 canvasPoint) {
  auto* text = dynamic_cast<engine::Text*>(GetNode());
  if (!text) return;
  const engine::Vec2 centre = text->PixelCentre();
  const engine::Vec2 size = text->PixelSize();
  // The font grows with the node's scale as the rectangle does.
  const float scale = text->size.x != 0 ? std::abs(size.x / text->size.x) : 1;
  const float w = std::abs(size.x), h = std::abs(size.y);
  // Moves the origin from the canvas centre to the rectangle's top left corner and turns y
  // downward: for a 200 x 100 node centred at (0, 0), the point (10, 20) becomes (110, 30).
  const auto id = links::LinkAt(text->text, text->fontSize * scale, text->align, w, h,
                                canvasPoint.x - (centre.x - w / 2), (centre.y + h / 2) - canvasPoint.y);
  if (id) OpenLink(*id);
}

bool TextMeshLinkOpener::TapLink(const std::string& id) {
  auto* text = dynamic_cast<engine::Text*>(GetNode());
  if (!text) return false;
  std::vector<links::LinkSpan> spans;
  links::ShownText(text->text, &spans);
  if (std::none_of(spans.begin(), spans.end(), [&](const links::LinkSpan& s) { return s.id == id; })) return false;
  OpenLink(id);
  // True says that the text has the link, not that a page was opened.
  return true;
}

void TextMeshLinkOpener::OpenLink(const std::string& id) {
  if (id == "privacy" || id == "terms") WebViewManager::OpenPage(id);
}
