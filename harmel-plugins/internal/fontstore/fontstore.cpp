/*
 * Turns text into 8-bit coverage with FreeType, from two fonts held in memory. Metrics and
 * RenderGlyph take faceMutex and go through lockedFace, which parses the fonts on first use and
 * activates the size object for the request. Draw walks the UTF-8 text, calls RenderGlyph for each
 * character and merges the copied coverage into the caller's mask; Cell wraps Draw for a fresh
 * buffer. The parsed fonts, the sizes and a stored failure live in one shared Store. Fallback is
 * separate, with its own lock and a set of products already reported.
 */
#include "harmel-plugins/internal/fontstore/fontstore.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "harmel-plugins/internal/fontstore/embedded_fonts.hpp"
#include "support/format.hpp"
#include "support/utf8.hpp"

namespace fontstore {

namespace {

// The two parsed fonts and one FreeType size object per (size bits, bold). Made on first use
// and never freed: glyphs may be asked for until the process ends.
struct Store {
  FT_Library library = nullptr;
  FT_Face fonts[2] = {nullptr, nullptr};  // regular, bold
  std::map<std::pair<uint64_t, bool>, FT_Size> faces;
  std::exception_ptr failure;  // the fonts did not parse: every call fails the same way
  bool loaded = false;
};

// Covers more than the map: a FreeType face has one active size and one glyph slot, which the next
// request overwrites.
std::mutex faceMutex;

Store& store() {
  static Store* s = new Store;
  return *s;
}

// FreeType reads the bytes in place, so file must outlive the returned face.
FT_Face parseFont(FT_Library library, std::span<const uint8_t> file, std::string_view name) {
  FT_Face face = nullptr;
  if (FT_Error e = FT_New_Memory_Face(library, file.data(), FT_Long(file.size()), 0, &face)) {
    throw FontError(
        support::Sprintf("fontstore: embedded %s font does not parse (error %d)", name, int(e)));
  }
  return face;
}

// The parsed fallback fonts (faceMutex held).
Store& fallbackFonts() {
  Store& s = store();
  if (s.failure) std::rethrow_exception(s.failure);
  if (s.loaded) return s;
  try {
    if (FT_Error e = FT_Init_FreeType(&s.library)) {
      throw FontError(support::Sprintf("fontstore: FreeType start failed (error %d)", int(e)));
    }
    s.fonts[0] = parseFont(s.library, LiberationSansRegular(), "regular");
    s.fonts[1] = parseFont(s.library, LiberationSansBold(), "bold");
  } catch (...) {
    s.failure = std::current_exception();
    throw;
  }
  // Reached when both fonts have parsed; a failure on the way is kept instead and rethrown on
  // later calls without another attempt.
  s.loaded = true;
  return s;
}

// The face of (size, bold), made on first use and active on its font (faceMutex held).
FT_Face lockedFace(double size, bool bold) {
  // Checked before the fonts are touched. The upper bound keeps the 26.6 value small: 1e5 pixels
  // are 6400000 units.
  if (!std::isfinite(size) || size <= 0 || size > 1e5) {
    throw std::invalid_argument(support::Sprintf("fontstore: invalid size %v", size));
  }
  Store& s = fallbackFonts();
  FT_Face font = s.fonts[bold ? 1 : 0];
  const auto key = std::make_pair(std::bit_cast<uint64_t>(size), bold);
  auto it = s.faces.find(key);
  if (it == s.faces.end()) {
    FT_Size fs = nullptr;
    if (FT_Error e = FT_New_Size(font, &fs)) {
      throw FontError(support::Sprintf("fontstore: face of size %v failed (error %d)", size, int(e)));
    }
    // FT_Set_Char_Size changes the active size of the font, so the new one must be active first or
    // another entry would be resized.
    FT_Activate_Size(fs);
    // Rounds to the nearest 1/64 pixel: 64.3 gives 4115.7 and so 4115. At 72 dots per inch a point
    // is a pixel.
    const FT_F26Dot6 scale = FT_F26Dot6(0.5 + size * 64);
    if (FT_Error e = FT_Set_Char_Size(font, 0, scale, 72, 72)) {
      FT_Done_Size(fs);
      throw FontError(support::Sprintf("fontstore: face of size %v failed (error %d)", size, int(e)));
    }
    it = s.faces.emplace(key, fs).first;
  }
  // Needed for a face found in the map too, as the last request may have left another size active.
  FT_Activate_Size(it->second);
  return font;
}

// One line with the date and time in front, in one write to standard error.
void logLine(std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &t);
  std::string line(stamp, n);
  line.append(message);
  line.push_back('\n');
  for (size_t done = 0; done < line.size();) {
    const ssize_t w = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (w <= 0) return;
    done += size_t(w);
  }
}

}  // namespace

FaceMetrics Metrics(double size, bool bold) {
  std::lock_guard lock(faceMutex);
  FT_Face face = lockedFace(size, bold);
  // From the font's own ascent and descent at the requested scale, rounded up in 26.6 and then
  // to whole pixels.
  const double scale = double(FT_F26Dot6(0.5 + size * 64));
  const double upem = face->units_per_EM;
  const int64_t ascent = int64_t(std::ceil(scale * double(face->ascender) / upem));
  // FreeType gives a descender below the baseline as negative, hence the sign. In the last step
  // 3700 units, 57.8 pixels, become (3700 + 63) >> 6 = 58.
  const int64_t descent = int64_t(std::ceil(scale * double(-face->descender) / upem));
  return {int((ascent + 63) >> 6), int((descent + 63) >> 6)};
}

Glyph RenderGlyph(char32_t ch, double size, bool bold) {
  std::lock_guard lock(faceMutex);
  FT_Face face = lockedFace(size, bold);
  FT_UInt index = FT_Get_Char_Index(face, ch);
  // Index 0 means the font lacks ch. If '?' were missing too, index 0 stays and the font's
  // missing-glyph shape is loaded.
  if (index == 0) index = FT_Get_Char_Index(face, '?');
  if (FT_Error e = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) {
    throw FontError(support::Sprintf("fontstore: glyph %d failed (error %d)", int(index), int(e)));
  }
  FT_GlyphSlot slot = face->glyph;
  if (FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) {
    throw FontError(support::Sprintf("fontstore: glyph %d failed (error %d)", int(index), int(e)));
  }
  Glyph g;
  g.Advance = int((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  // bitmap_top counts upwards and Bounds downwards: a top of 46 with 46 rows gives Y from -46 to
  // 0.
  g.Bounds.Min = {slot->bitmap_left, -slot->bitmap_top};
  g.Bounds.Max = {slot->bitmap_left + int(bm.width), -slot->bitmap_top + int(bm.rows)};
  if (bm.width > 0 && bm.rows > 0 && bm.buffer != nullptr && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    // Copied out while the lock is held, since the next load reuses the slot. The copy is packed
    // to bm.width bytes per row, without the padding a larger pitch brings.
    g.Coverage.resize(size_t(bm.width) * bm.rows);
    const int pitch = bm.pitch;
    for (unsigned y = 0; y < bm.rows; ++y) {
      // A negative pitch stores the rows bottom up.
      const unsigned char* row =
          pitch >= 0 ? bm.buffer + size_t(y) * size_t(pitch)
                     : bm.buffer + size_t(bm.rows - 1 - y) * size_t(-pitch);
      std::copy_n(row, bm.width, g.Coverage.begin() + ptrdiff_t(size_t(y) * bm.width));
    }
  }
  return g;
}

int Draw(std::span<uint8_t> mask, int stride, int rows, int x, int baseline,
         std::string_view text, double size, bool bold) {
  if (stride < 0 || rows < 0 || mask.size() < size_t(stride) * size_t(rows)) return 0;
  int pen = x;
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = support::NextRune(text, i);
    // Takes and frees the lock for each glyph; Draw must not hold faceMutex itself, as one thread
    // cannot lock a std::mutex twice. A glyph that throws leaves the earlier ones drawn.
    const Glyph g = RenderGlyph(ch, size, bold);
    const int w = g.Bounds.Dx();
    // Clips the glyph to the mask: with stride 200, pen 195 and bounds 0 to 10, columns 195 to 199
    // are drawn. For a glyph wholly outside, the range is empty and the loop does nothing.
    const int x0 = std::max(0, pen + g.Bounds.Min.X);
    const int x1 = std::min(stride, pen + g.Bounds.Max.X);
    const int y0 = std::max(0, baseline + g.Bounds.Min.Y);
    const int y1 = std::min(rows, baseline + g.Bounds.Max.Y);
    if (!g.Coverage.empty()) {
      for (int y = y0; y < y1; ++y) {
        const int gy = y - (baseline + g.Bounds.Min.Y);
        for (int px = x0; px < x1; ++px) {
          const int gx = px - (pen + g.Bounds.Min.X);
          uint8_t& m = mask[size_t(y) * size_t(stride) + size_t(px)];
          m = std::max(m, g.Coverage[size_t(gy) * size_t(w) + size_t(gx)]);
        }
      }
    }
    // Moves on for clipped and blank glyphs too, so the returned advance does not depend on the
    // mask's size.
    pen += g.Advance;
  }
  return pen - x;
}

std::vector<uint8_t> Cell(std::string_view text, double size, bool bold, int width, int height,
                          int x, int baseline, int channels) {
  if (width < 1 || height < 1 || channels < 1) return {};
  std::vector<uint8_t> mask(size_t(width) * size_t(height));
  Draw(mask, width, height, x, baseline, text, size, bold);
  if (channels == 1) return mask;
  std::vector<uint8_t> out(mask.size() * size_t(channels));
  for (size_t i = 0; i < mask.size(); ++i) {
    std::fill_n(out.begin() + ptrdiff_t(i * size_t(channels)), channels, mask[i]);
  }
  return out;
}

void Fallback(std::string_view product) {
  static std::mutex mu;
  static std::set<std::string, std::less<>>* warned = new std::set<std::string, std::less<>>;
  {
    std::lock_guard lock(mu);
    // Insertion and test are one step under the lock, so one of several concurrent callers goes on
    // to log, after the lock is released.
    if (!warned->emplace(product).second) return;
  }
  logLine(support::Sprintf(
      "%s: built without the %s tag; captions use the Liberation Sans fallback (see FONTS.md)",
      product, "harmel_fonts"));
}

namespace detail {
// Uses a FreeType library of its own, so neither the store nor faceMutex is involved.
void CheckFont(std::span<const uint8_t> file) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw FontError("fontstore: FreeType start failed");
  try {
    FT_Done_Face(parseFont(library, file, "checked"));
  } catch (...) {
    FT_Done_FreeType(library);
    throw;
  }
  FT_Done_FreeType(library);
}

size_t FaceCount() {
  std::lock_guard lock(faceMutex);
  return store().faces.size();
}
}  // namespace detail

}  // namespace fontstore
