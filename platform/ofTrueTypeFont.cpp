#include "ofTrueTypeFont.h"

#include "ofFileUtils.h"
#include "ofGraphics.h"
#include "ofTexture.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace {
constexpr int fontGlyphCount = 256;
// Blank texels round each glyph in the atlas, so that no sample at a glyph's edge reads its
// neighbour.
constexpr int padding = 1;
constexpr int minAtlasWidth = 512;

// The FreeType library of the process, made on first use; fonts load on the main thread only.
FT_Library freeType() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// What a string covers so far: the pen's way and the drawn pixels.
struct Extent {
    float left, right;
    bool inked = false;
    float top = 0, bottom = 0;
};
} // namespace

struct ofTrueTypeFont::Face {
    struct Glyph {
        bool present = false;
        float advance = 0;
        // The drawn pixels: their top left corner from the pen on the baseline (up is
        // positive, as FreeType counts), their size and their place in the atlas.
        int left = 0, top = 0, width = 0, height = 0;
        int atlasX = 0, atlasY = 0;
    };

    bool make(FT_Face ft);
    // Grows the extent by character c, its pen at pen on baseline y, and moves the pen on.
    void extend(unsigned char c, float& pen, float y, Extent& extent) const;
    ofRectangle measure(const std::string& text, float x, float y) const;

    int size = 0;
    Glyph glyphs[fontGlyphCount];
    int atlasWidth = 0, atlasHeight = 0;
    // Drawn from const fonts: the atlas goes to the card on its first use.
    mutable ofTexture atlas;
};

// Renders every character the font has, anti-aliased, and packs the glyphs in rows of an
// atlas of coverage.
bool ofTrueTypeFont::Face::make(FT_Face ft) {
    std::vector<std::vector<unsigned char>> pixels(fontGlyphCount);
    int widest = 0;
    for (int c = 0; c < fontGlyphCount; ++c) {
        FT_UInt index = FT_Get_Char_Index(ft, c);
        if (index == 0 || FT_Load_Glyph(ft, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = ft->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph& g = glyphs[c];
        g.present = true;
        g.advance = slot->advance.x / 64.f;
        // Only grey coverage rows top down are taken; any other bitmap leaves just the advance.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY ||
            bitmap.pitch < static_cast<int>(bitmap.width))
            continue;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        for (int row = 0; row < g.height; ++row) {
            const unsigned char* from = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
            pixels[c].insert(pixels[c].end(), from, from + g.width);
        }
        widest = std::max(widest, g.width);
    }

    atlasWidth = std::max(minAtlasWidth, widest + 2 * padding);
    int x = padding, y = padding, rowHeight = 0;
    for (Glyph& g : glyphs) {
        if (g.width == 0 || g.height == 0)
            continue;
        if (x + g.width + padding > atlasWidth) {
            x = padding;
            y += rowHeight + padding;
            rowHeight = 0;
        }
        g.atlasX = x;
        g.atlasY = y;
        x += g.width + padding;
        rowHeight = std::max(rowHeight, g.height);
    }
    atlasHeight = y + rowHeight + padding;
    std::vector<unsigned char> coverage(static_cast<size_t>(atlasWidth) * atlasHeight);
    for (int c = 0; c < fontGlyphCount; ++c) {
        const Glyph& g = glyphs[c];
        for (int row = 0; row < g.height; ++row)
            std::copy_n(pixels[c].begin() + static_cast<size_t>(row) * g.width, g.width,
                        coverage.begin() + static_cast<size_t>(g.atlasY + row) * atlasWidth +
                            g.atlasX);
    }
    atlas.loadAlpha(coverage.data(), atlasWidth, atlasHeight);
    return std::any_of(std::begin(glyphs), std::end(glyphs),
                       [](const Glyph& g) { return g.present; });
}

void ofTrueTypeFont::Face::extend(unsigned char c, float& pen, float y, Extent& extent) const {
    const Glyph& g = glyphs[c];
    if (!g.present)
        return;
    if (g.width > 0 && g.height > 0) {
        float inkLeft = pen + g.left, inkTop = y - g.top;
        extent.left = std::min(extent.left, inkLeft);
        extent.right = std::max(extent.right, inkLeft + g.width);
        extent.top = extent.inked ? std::min(extent.top, inkTop) : inkTop;
        extent.bottom =
            extent.inked ? std::max(extent.bottom, inkTop + g.height) : inkTop + g.height;
        extent.inked = true;
    }
    pen += g.advance;
    extent.left = std::min(extent.left, pen);
    extent.right = std::max(extent.right, pen);
}

ofRectangle ofTrueTypeFont::Face::measure(const std::string& text, float x, float y) const {
    Extent extent{x, x};
    float pen = x;
    for (char c : text)
        extend(static_cast<unsigned char>(c), pen, y, extent);
    if (!extent.inked)
        return ofRectangle(extent.left, y, extent.right - extent.left, 0);
    return ofRectangle(extent.left, extent.top, extent.right - extent.left,
                       extent.bottom - extent.top);
}

bool ofTrueTypeFont::loadFont(const std::string& name, int size) {
    face.reset();
    FT_Library library = freeType();
    FT_Face ft = nullptr;
    if (!library || size <= 0 || FT_New_Face(library, ofToDataPath(name).c_str(), 0, &ft) != 0)
        return false;
    auto loaded = std::make_shared<Face>();
    bool made = FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(size)) == 0 && loaded->make(ft);
    FT_Done_Face(ft);
    if (!made)
        return false;
    loaded->size = size;
    face = std::move(loaded);
    return true;
}

bool ofTrueTypeFont::isLoaded() const {
    return face != nullptr;
}

int ofTrueTypeFont::getSize() const {
    return face ? face->size : 0;
}

ofRectangle ofTrueTypeFont::getStringBoundingBox(const std::string& text, float x, float y) const {
    return face ? face->measure(text, x, y) : ofRectangle(x, y, 0, 0);
}

float ofTrueTypeFont::stringWidth(const std::string& text) const {
    return getStringBoundingBox(text, 0, 0).width;
}

float ofTrueTypeFont::stringHeight(const std::string& text) const {
    return getStringBoundingBox(text, 0, 0).height;
}

std::vector<float> ofTrueTypeFont::leadingWidths(const std::string& text) const {
    std::vector<float> widths;
    widths.reserve(text.size());
    Extent extent{0, 0};
    float pen = 0;
    for (char c : text) {
        if (face)
            face->extend(static_cast<unsigned char>(c), pen, 0, extent);
        widths.push_back(extent.right - extent.left);
    }
    return widths;
}

// Each glyph is a quad at whole pixels of the current transform, so that its texels land on
// pixels one to one.
void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!face || text.empty())
        return;
    bool blending = ofGetAlphaBlending();
    if (!blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    face->atlas.bind();
    float sx = 1.f / face->atlasWidth, sy = 1.f / face->atlasHeight;
    ofColor colour = ofGetColor();
    glBegin(GL_QUADS);
    glColor4ub(colour.r, colour.g, colour.b, colour.a);
    float pen = x, baseline = std::round(y);
    for (char c : text) {
        const Face::Glyph& g = face->glyphs[static_cast<unsigned char>(c)];
        if (g.width > 0 && g.height > 0) {
            float left = std::round(pen) + g.left, top = baseline - g.top;
            float s0 = g.atlasX * sx, t0 = g.atlasY * sy;
            float s1 = (g.atlasX + g.width) * sx, t1 = (g.atlasY + g.height) * sy;
            glTexCoord2f(s0, t0);
            glVertex2f(left, top);
            glTexCoord2f(s1, t0);
            glVertex2f(left + g.width, top);
            glTexCoord2f(s1, t1);
            glVertex2f(left + g.width, top + g.height);
            glTexCoord2f(s0, t1);
            glVertex2f(left, top + g.height);
        }
        pen += g.advance;
    }
    glEnd();
    face->atlas.unbind();
    if (!blending)
        glDisable(GL_BLEND);
}
