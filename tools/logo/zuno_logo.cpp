// zuno-logo: draws the production's mark, a chrome "ZUNO" with a neon outline and glow over a
// thin horizon streak, and "VESK-12" as a cyan neon tube below it, into an RGBA PNG.
//
//   zuno-logo [output.png] [font.ttf]      defaults: data/zunologo.png data/rocketrinder.ttf
//
// The picture is 1024 x 512 (aspect 2), so the intro's logo quad is 2 x 1 units centred at
// (0, 1, 0), about 520 x 260 screen pixels: two image pixels per screen pixel. The landscape draws
// the magenta triangle outline behind the quad, its base near y = 0.76 and its apex near 1.36, that
// is image rows 378 and 73. The wordmark crosses the triangle's middle, so the apex shows above it
// and the base line below it, and the subtitle sits under the base line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace {

constexpr int logo_width = 1024;
constexpr int logo_height = 512;

// One float channel of the picture's size (coverage, distance or glow strength).
struct Layer {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

struct Colour {
    float r, g, b;
};

// Premultiplied RGBA in floats, rows top-down like the PNG.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

Layer make_layer(int width, int height) {
    return Layer{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f)};
}

float& at(Layer& layer, int x, int y) { return layer.values[static_cast<std::size_t>(y) * layer.width + x]; }
float at(const Layer& layer, int x, int y) { return layer.values[static_cast<std::size_t>(y) * layer.width + x]; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Paints a straight-alpha colour over the canvas at one pixel.
void paint(Canvas& canvas, int x, int y, Colour c, float alpha) {
    if (alpha <= 0.0f) return;
    alpha = std::min(alpha, 1.0f);
    float* p = &canvas.rgba[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
    p[0] = c.r * alpha + p[0] * (1.0f - alpha);
    p[1] = c.g * alpha + p[1] * (1.0f - alpha);
    p[2] = c.b * alpha + p[2] * (1.0f - alpha);
    p[3] = alpha + p[3] * (1.0f - alpha);
}

// Glyph coverage of text, laid out with extra letter spacing, in a layer as tall as the font's line.
bool render_text_mask(TTF_Font* face, const std::string& text, int spacing, Layer& out, std::string& error) {
    int full_width = 0;
    int line_height = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &full_width, &line_height) != 0) {
        error = TTF_GetError();
        return false;
    }
    out = make_layer(full_width + spacing * static_cast<int>(text.size()), line_height);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each letter goes where the whole string would put it (kerning kept), moved by the spacing.
        int left = 0;
        int unused = 0;
        if (i > 0) TTF_SizeUTF8(face, text.substr(0, i).c_str(), &left, &unused);
        left += spacing * static_cast<int>(i);
        SDL_Surface* glyph = TTF_RenderUTF8_Blended(face, text.substr(i, 1).c_str(), SDL_Color{255, 255, 255, 255});
        if (glyph == nullptr) {
            error = TTF_GetError();
            return false;
        }
        SDL_LockSurface(glyph);
        for (int y = 0; y < glyph->h && y < out.height; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(glyph->pixels) + y * glyph->pitch);
            for (int x = 0; x < glyph->w; ++x) {
                const int tx = left + x;
                if (tx < 0 || tx >= out.width) continue;
                const float a = static_cast<float>((row[x] & glyph->format->Amask) >> glyph->format->Ashift) / 255.0f;
                at(out, tx, y) = std::max(at(out, tx, y), a);
            }
        }
        SDL_UnlockSurface(glyph);
        SDL_FreeSurface(glyph);
    }
    return true;
}

struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive pixel bounds of coverage above 0
};

InkBox ink_box(const Layer& mask) {
    InkBox box{mask.width, mask.height, -1, -1};
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (at(mask, x, y) > 0.0f) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Places mask on a picture-sized layer with its ink centred at (cx, cy), slanted to the right by
// `shear` pixels per row above the ink's middle (an italic made by our own drawing).
Layer place_mask(const Layer& mask, float cx, float cy, float shear) {
    const InkBox box = ink_box(mask);
    const float mid_x = 0.5f * static_cast<float>(box.left + box.right);
    const float mid_y = 0.5f * static_cast<float>(box.top + box.bottom);
    Layer out = make_layer(logo_width, logo_height);
    for (int y = 0; y < logo_height; ++y) {
        const float sy = static_cast<float>(y) - cy + mid_y;
        const int row = static_cast<int>(std::lround(sy));
        if (row < 0 || row >= mask.height) continue;
        const float slant = shear * (mid_y - sy);
        for (int x = 0; x < logo_width; ++x) {
            const float sx = static_cast<float>(x) - cx + mid_x - slant;
            const int x0 = static_cast<int>(std::floor(sx));
            const float f = sx - static_cast<float>(x0);
            const float a = (x0 >= 0 && x0 < mask.width) ? at(mask, x0, row) : 0.0f;
            const float b = (x0 + 1 >= 0 && x0 + 1 < mask.width) ? at(mask, x0 + 1, row) : 0.0f;
            at(out, x, y) = a + (b - a) * f;
        }
    }
    return out;
}

// Squared distance transform of one line (Felzenszwalb and Huttenlocher's lower envelope).
void distance_line(const std::vector<float>& f, std::vector<float>& d) {
    const int n = static_cast<int>(f.size());
    std::vector<int> v(n);
    std::vector<float> z(n + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -1e30f;
    z[1] = 1e30f;
    for (int q = 1; q < n; ++q) {
        float s = 0.0f;
        while (true) {
            const int p = v[k];
            s = ((f[q] + static_cast<float>(q * q)) - (f[p] + static_cast<float>(p * p))) / static_cast<float>(2 * q - 2 * p);
            if (s > z[k] || k == 0) break;
            --k;
        }
        if (s <= z[k]) {
            v[0] = q;
            z[0] = -1e30f;
            z[1] = 1e30f;
            k = 0;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e30f;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < static_cast<float>(q)) ++k;
        const float dq = static_cast<float>(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// Euclidean distance of every pixel to the nearest pixel whose coverage is at least one half.
Layer distance_to_ink(const Layer& mask) {
    constexpr float far = 1e12f;
    Layer out = make_layer(mask.width, mask.height);
    for (std::size_t i = 0; i < mask.values.size(); ++i) out.values[i] = mask.values[i] >= 0.5f ? 0.0f : far;
    std::vector<float> f(mask.height), d(mask.height);
    for (int x = 0; x < mask.width; ++x) {
        for (int y = 0; y < mask.height; ++y) f[y] = at(out, x, y);
        distance_line(f, d);
        for (int y = 0; y < mask.height; ++y) at(out, x, y) = d[y];
    }
    f.resize(mask.width);
    d.resize(mask.width);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) f[x] = at(out, x, y);
        distance_line(f, d);
        for (int x = 0; x < mask.width; ++x) at(out, x, y) = std::sqrt(d[x]);
    }
    return out;
}

// Coverage of everything within `radius` of the ink, anti-aliased over one pixel.
Layer grow(const Layer& mask, const Layer& distance, float radius) {
    Layer out = make_layer(mask.width, mask.height);
    for (std::size_t i = 0; i < out.values.size(); ++i) {
        out.values[i] = std::max(mask.values[i], clamp01(radius + 0.5f - distance.values[i]));
    }
    return out;
}

Layer gaussian_blur(const Layer& in, float sigma) {
    const int radius = static_cast<int>(std::ceil(3.0f * sigma));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
        sum += kernel[i + radius];
    }
    for (float& k : kernel) k /= sum;
    Layer across = make_layer(in.width, in.height);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                const int sx = x + i;
                if (sx >= 0 && sx < in.width) acc += kernel[i + radius] * at(in, sx, y);
            }
            at(across, x, y) = acc;
        }
    }
    Layer out = make_layer(in.width, in.height);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                const int sy = y + i;
                if (sy >= 0 && sy < in.height) acc += kernel[i + radius] * at(across, x, sy);
            }
            at(out, x, y) = acc;
        }
    }
    return out;
}

struct ColourStop {
    float t;
    Colour c;
};

// Chrome: a sky that brightens to a white horizon, a hard cut to a dark ground that warms towards
// the bottom, the reflection of a sunset landscape on polished metal.
Colour chrome_colour(float t) {
    static const ColourStop stops[] = {
        {0.00f, {0.10f, 0.14f, 0.42f}}, {0.28f, {0.38f, 0.62f, 0.98f}}, {0.50f, {0.90f, 0.97f, 1.00f}},
        {0.54f, {1.00f, 1.00f, 1.00f}}, {0.545f, {0.20f, 0.05f, 0.22f}}, {0.70f, {0.50f, 0.12f, 0.42f}},
        {0.87f, {1.00f, 0.45f, 0.55f}}, {1.00f, {1.00f, 0.88f, 0.70f}},
    };
    t = clamp01(t);
    for (std::size_t i = 1; i < std::size(stops); ++i) {
        if (t <= stops[i].t) {
            const float f = (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t);
            return mix(stops[i - 1].c, stops[i].c, f);
        }
    }
    return stops[std::size(stops) - 1].c;
}

// Horizontal cuts through the lower part of the letters, thicker towards the bottom, like the
// slices of a setting sun. Returns how much of row y stays (0 inside a cut).
float sunset_cut(int y, int top, int bottom) {
    const float height = static_cast<float>(bottom - top);
    static const float cuts[][2] = {{0.66f, 2.0f}, {0.77f, 4.0f}, {0.88f, 6.0f}};  // position, rows
    for (const auto& cut : cuts) {
        const int start = top + static_cast<int>(std::lround(cut[0] * height));
        if (y >= start && y < start + static_cast<int>(cut[1])) return 0.0f;
    }
    return 1.0f;
}

// The glow as stepped bands around the ink, each a little fainter than the one inside it. In the
// landscape the alpha test lets only alpha above one half through, so a soft glow would be cut to a
// hard edge anyway: the bands stay above that line and end cleanly, a halo in the poster style.
void draw_halo(Canvas& canvas, const Layer& distance, float inner_radius, float band, Colour inner, Colour outer) {
    static const float band_alpha[] = {0.92f, 0.76f, 0.60f};
    constexpr int bands = static_cast<int>(std::size(band_alpha));
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float d = at(distance, x, y) - inner_radius;
            if (d > band * bands + 0.5f) continue;
            const int index = std::clamp(static_cast<int>(d / band), 0, bands - 1);
            // Each step down is anti-aliased over one pixel.
            float alpha = band_alpha[0];
            for (int k = 0; k < bands; ++k) {
                const float next = k + 1 < bands ? band_alpha[k + 1] : 0.0f;
                alpha += (next - band_alpha[k]) * clamp01(d - static_cast<float>(k + 1) * band + 0.5f);
            }
            paint(canvas, x, y, mix(inner, outer, static_cast<float>(index) / (bands - 1)), alpha);
        }
    }
}

// A light streak along the chrome's horizon, brightest in the middle, fading to nothing at the ends.
void draw_horizon_streak(Canvas& canvas, float y_centre, float half_length) {
    const Colour core{1.0f, 1.0f, 1.0f};
    const Colour halo{0.45f, 0.95f, 1.0f};
    for (int y = 0; y < canvas.height; ++y) {
        const float dy = std::fabs(static_cast<float>(y) - y_centre);
        if (dy > 8.0f) continue;
        for (int x = 0; x < canvas.width; ++x) {
            const float along = 1.0f - std::fabs(static_cast<float>(x) - 0.5f * canvas.width) / half_length;
            if (along <= 0.0f) continue;
            const float fade = std::pow(along, 1.5f);
            paint(canvas, x, y, halo, 0.6f * fade * std::exp(-dy * dy / 10.0f));
            paint(canvas, x, y, core, fade * clamp01(1.5f - dy));
        }
    }
}

// The chrome wordmark: glow, bright outline, dark keyline, then the shaded chrome fill.
void draw_chrome_word(Canvas& canvas, const Layer& thin) {
    // The letters are thickened a little: chrome wants broad faces to carry its gradient.
    const Layer mask = grow(thin, distance_to_ink(thin), 2.5f);
    const InkBox box = ink_box(mask);
    const Layer distance = distance_to_ink(mask);
    const Layer outline = grow(mask, distance, 8.0f);
    const Layer keyline = grow(mask, distance, 3.0f);
    const Layer soft = gaussian_blur(mask, 2.5f);

    draw_halo(canvas, distance, 8.0f, 3.0f, Colour{1.0f, 0.25f, 0.80f}, Colour{0.55f, 0.05f, 0.60f});
    draw_horizon_streak(canvas, static_cast<float>(box.top) + 0.54f * static_cast<float>(box.bottom - box.top), 470.0f);

    // Light from the upper left and in front, for a bevel along the letters' edges.
    const float lx = -0.45f, ly = -0.65f, lz = 0.62f;
    const float flat_light = lz / std::sqrt(lx * lx + ly * ly + lz * lz);
    const float outline_top = static_cast<float>(box.top - 8);
    const float outline_span = static_cast<float>(box.bottom - box.top + 16);
    for (int y = 0; y < canvas.height; ++y) {
        const float keep = sunset_cut(y, box.top, box.bottom);
        const float t = (static_cast<float>(y) - static_cast<float>(box.top)) / static_cast<float>(box.bottom - box.top);
        const Colour rim = mix(Colour{0.80f, 1.0f, 1.0f}, Colour{1.0f, 0.35f, 0.90f},
                               clamp01((static_cast<float>(y) - outline_top) / outline_span));
        for (int x = 0; x < canvas.width; ++x) {
            paint(canvas, x, y, rim, keep * at(outline, x, y));
            paint(canvas, x, y, Colour{0.04f, 0.01f, 0.10f}, keep * at(keyline, x, y));
            const float cover = keep * at(mask, x, y);
            if (cover <= 0.0f) continue;
            const float gx = (at(soft, std::min(x + 1, canvas.width - 1), y) - at(soft, std::max(x - 1, 0), y)) * 0.5f;
            const float gy = (at(soft, x, std::min(y + 1, canvas.height - 1)) - at(soft, x, std::max(y - 1, 0))) * 0.5f;
            // The coverage falls outwards, so its negative gradient is the edge's outward normal.
            float nx = -gx * 4.0f, ny = -gy * 4.0f, nz = 1.0f;
            const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl;
            ny /= nl;
            nz /= nl;
            const float light = (nx * lx + ny * ly + nz * lz) / std::sqrt(lx * lx + ly * ly + lz * lz);
            const float shade = std::clamp(1.0f + 0.9f * (light - flat_light), 0.35f, 1.4f);
            const float shine = std::pow(std::max(light, 0.0f), 40.0f) * 0.8f;
            const Colour base = chrome_colour(t);
            const Colour lit{std::min(base.r * shade + shine, 1.0f), std::min(base.g * shade + shine, 1.0f),
                             std::min(base.b * shade + shine, 1.0f)};
            paint(canvas, x, y, lit, cover);
        }
    }
}

// A neon tube: cyan glow, cyan tube wall, white-hot core.
void draw_neon_word(Canvas& canvas, const Layer& mask) {
    const Layer distance = distance_to_ink(mask);
    const Layer tube = grow(mask, distance, 3.0f);
    draw_halo(canvas, distance, 3.0f, 3.0f, Colour{0.0f, 0.80f, 1.0f}, Colour{0.0f, 0.35f, 0.75f});
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            paint(canvas, x, y, Colour{0.15f, 0.95f, 1.0f}, at(tube, x, y));
            paint(canvas, x, y, Colour{0.92f, 1.0f, 1.0f}, at(mask, x, y));
        }
    }
}

// A four-pointed glint, the light catching a corner of the chrome.
void draw_sparkle(Canvas& canvas, float cx, float cy, float size) {
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float dx = std::fabs(static_cast<float>(x) - cx);
            const float dy = std::fabs(static_cast<float>(y) - cy);
            if (dx > size || dy > size) continue;
            const float core = std::exp(-(dx * dx + dy * dy) / (0.02f * size * size));
            const float across = std::exp(-dy / 1.2f) * std::pow(1.0f - dx / size, 2.0f);
            const float down = std::exp(-dx / 1.2f) * std::pow(1.0f - dy / size, 2.0f);
            paint(canvas, x, y, Colour{1.0f, 1.0f, 1.0f}, clamp01(core + across + down));
        }
    }
}

// Opens the font at the size whose capitals in `sample` are `cap_height` pixels tall.
TTF_Font* open_at_cap_height(const char* path, const char* sample, int cap_height, std::string& error) {
    TTF_Font* probe = TTF_OpenFont(path, 100);
    if (probe == nullptr) {
        error = TTF_GetError();
        return nullptr;
    }
    Layer mask;
    const bool rendered = render_text_mask(probe, sample, 0, mask, error);
    TTF_CloseFont(probe);
    if (!rendered) return nullptr;
    const InkBox box = ink_box(mask);
    const int size = static_cast<int>(std::lround(100.0 * cap_height / (box.bottom - box.top + 1)));
    TTF_Font* face = TTF_OpenFont(path, size);
    if (face == nullptr) error = TTF_GetError();
    return face;
}

// Straight-alpha 8-bit RGBA for the PNG. Fully transparent pixels carry the glow's colour rather
// than black, so that linear filtering at the glow's edge does not darken it.
SDL_Surface* to_surface(const Canvas& canvas) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, canvas.width, canvas.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    SDL_LockSurface(surface);
    for (int y = 0; y < canvas.height; ++y) {
        auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < canvas.width; ++x) {
            const float* p = &canvas.rgba[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
            const int alpha = static_cast<int>(std::lround(clamp01(p[3]) * 255.0f));
            Uint8* out = row + x * 4;
            if (alpha == 0) {
                out[0] = 255;
                out[1] = 38;
                out[2] = 191;
                out[3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c) out[c] = static_cast<Uint8>(std::lround(clamp01(p[c] / p[3]) * 255.0f));
            out[3] = static_cast<Uint8>(alpha);
        }
    }
    SDL_UnlockSurface(surface);
    return surface;
}

}  // namespace

int main(int argc, char** argv) {
    const char* output = argc > 1 ? argv[1] : "data/zunologo.png";
    const char* font_path = argc > 2 ? argv[2] : "data/rocketrinder.ttf";
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "zuno-logo: SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }
    std::string error;
    TTF_Font* title_face = open_at_cap_height(font_path, "ZUNO", 136, error);
    TTF_Font* sub_face = title_face != nullptr ? open_at_cap_height(font_path, "VESK-12", 40, error) : nullptr;
    if (title_face == nullptr || sub_face == nullptr) {
        std::fprintf(stderr, "zuno-logo: %s: %s\n", font_path, error.c_str());
        return 1;
    }
    Layer title_text;
    Layer sub_text;
    if (!render_text_mask(title_face, "ZUNO", 14, title_text, error) ||
        !render_text_mask(sub_face, "VESK-12", 16, sub_text, error)) {
        std::fprintf(stderr, "zuno-logo: %s: %s\n", font_path, error.c_str());
        return 1;
    }

    Canvas canvas{logo_width, logo_height, std::vector<float>(static_cast<std::size_t>(logo_width) * logo_height * 4, 0.0f)};
    const Layer title = place_mask(title_text, 512.0f, 214.0f, 0.2f);
    const Layer sub = place_mask(sub_text, 512.0f, 326.0f, 0.2f);
    draw_chrome_word(canvas, title);
    draw_neon_word(canvas, sub);
    const InkBox title_box = ink_box(title);
    draw_sparkle(canvas, static_cast<float>(title_box.right) - 40.0f, static_cast<float>(title_box.top) + 6.0f, 44.0f);

    SDL_Surface* surface = to_surface(canvas);
    if (surface == nullptr || IMG_SavePNG(surface, output) != 0) {
        std::fprintf(stderr, "zuno-logo: %s: %s\n", output, SDL_GetError());
        return 1;
    }
    SDL_FreeSurface(surface);
    TTF_CloseFont(title_face);
    TTF_CloseFont(sub_face);
    TTF_Quit();
    std::printf("zuno-logo: wrote %s (%d x %d)\n", output, logo_width, logo_height);
    return 0;
}
