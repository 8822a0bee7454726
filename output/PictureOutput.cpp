/*
 * Draws a transcription with cairo on a fixed 1200 by 640 canvas and returns it as PNG or SVG
 * bytes. One Axes value, computed from the strength map and the notes, places every layer, so the
 * map, onsets, note boxes and labels line up. The layers are painted back to front, each over the
 * last. Both formats share the drawing code and hand their output to the same stream callback,
 * which appends it to a string.
 */
#include "output/PictureOutput.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <cairo-svg.h>
#include <cairo.h>

#include "text/Text.h"

namespace {

constexpr double width = 1200.0;
constexpr double height = 640.0;
constexpr double left = 64.0;   // room for note names
constexpr double right = 16.0;
constexpr double top = 32.0;    // room for the title
constexpr double bottom = 40.0; // room for the time axis
// Twice the canvas width; longer maps are reduced to this many image columns.
constexpr int maxImageColumns = 2400;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// cairo delivers the file in pieces through this callback. closure is the std::string given when
// the stream was set up, and it must outlive the surface writing to it.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Maps time and frequency to the plot area; pitch on a logarithmic axis.
struct Axes {
    double seconds;
    double lowHz;
    double highHz;

    // The plot spans x from 64 to 1184, so half of the recording's length lands at 624.
    double x(double t) const { return left + (width - left - right) * (seconds > 0 ? t / seconds : 0.0); }
    // Equal pitch intervals get equal heights. Canvas y grows downwards, so lowHz sits at 600 and
    // highHz at 32; without a span the result is the middle, 316.
    double y(double hz) const {
        const double span = std::log(highHz / lowHz);
        const double share = span > 0 ? std::log(hz / lowHz) / span : 0.5;
        return height - bottom - (height - top - bottom) * share;
    }
};

// The range starts from the strength map, or from 55 to 1760 Hz without one, and widens to take in
// each note.
Axes axesFor(const Transcription& transcription) {
    const StrengthMap& map = transcription.strength;
    double low = map.frequencies.empty() ? 55.0 : map.frequencies.front();
    double high = map.frequencies.empty() ? 1760.0 : map.frequencies.back();
    for (const TranscribedNote& note : transcription.notes) {
        low = std::min(low, keyFrequency(note.key));
        high = std::max(high, keyFrequency(note.key));
    }
    // Half a semitone of room above and below.
    const double half = std::pow(2.0, 1.0 / 24.0);
    // The minimum length keeps the logarithm in drawTimeAxis finite and its step above zero; with
    // a step of zero that loop would not end.
    return {std::max(transcription.seconds, 1e-3), low / half, high * half};
}

// The strength map as an image, one pixel per grid row and per column (or
// per group of columns, by their maximum, for long recordings).
Surface strengthImage(const StrengthMap& map) {
    const std::size_t rows = map.frequencies.size();
    // A null result tells drawStrength to leave the plain background.
    if (rows == 0 || map.columns == 0) return nullptr;
    const int columns = std::min<int>(static_cast<int>(map.columns), maxImageColumns);
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, static_cast<int>(rows)));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(image.get());
    unsigned char* pixels = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int column = 0; column < columns; ++column) {
        // Each image column takes the map columns from first up to but not including last. With
        // 6000 map columns and 2400 image columns, column 0 covers 0 and 1, and column 1 covers 2
        // to 4.
        const std::size_t first = static_cast<std::size_t>(column) * map.columns / columns;
        const std::size_t last = std::max(first + 1, static_cast<std::size_t>(column + 1) * map.columns / columns);
        for (std::size_t row = 0; row < rows; ++row) {
            float value = 0.0f;
            // The map is stored column by column, with the lowest frequency first. Taking the
            // maximum keeps short peaks that an average would fade.
            for (std::size_t c = first; c < last; ++c) value = std::max(value, fromShortFloat(map.values[c * rows + row]));
            // Dark blue to yellow; a square root shows weak partials too.
            const double v = std::sqrt(std::clamp<double>(value, 0.0, 1.0));
            // A value of 0 gives (0, 0, 63), 0.25 gives v = 0.5 and (204, 63, 86), and 1 gives
            // (255, 255, 63).
            const auto red = static_cast<std::uint32_t>(255 * std::min(1.0, 1.6 * v));
            const auto green = static_cast<std::uint32_t>(255 * v * v);
            const auto blue = static_cast<std::uint32_t>(255 * (0.25 + 0.35 * v * (1.0 - v)));
            // Image rows run from the top, so the lowest frequency goes into the last one. The
            // stride is in bytes and can exceed four times the width, so it is applied before the
            // cast.
            auto* pixel = reinterpret_cast<std::uint32_t*>(pixels + (rows - 1 - row) * stride) + column;
            *pixel = red << 16 | green << 8 | blue;
        }
    }
    // Pixels written directly must be announced to cairo before the image is used as a source; the
    // flush above is the matching step before the access.
    cairo_surface_mark_dirty(image.get());
    return image;
}

void drawStrength(cairo_t* cr, const Transcription& transcription, const Axes& axes) {
    const StrengthMap& map = transcription.strength;
    Surface image = strengthImage(map);
    if (!image) return;
    const std::size_t rows = map.frequencies.size();
    // Each grid row covers from half a step below its frequency to half a step above.
    const double step = rows > 1 ? std::log(map.frequencies[1] / map.frequencies[0]) : std::log(2.0) / 12.0;
    // The axis is logarithmic, so half a step is a factor and not a difference in Hz.
    const double lowEdge = map.frequencies.front() * std::exp(-step / 2);
    const double highEdge = map.frequencies.back() * std::exp(step / 2);
    const double x0 = axes.x(0.0);
    const double x1 = axes.x(map.columns * map.stepSeconds);
    const double y0 = axes.y(highEdge);
    const double y1 = axes.y(lowEdge);
    cairo_save(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    // The translation and scale must precede setting the source, which is fixed to the
    // transformation in force at that moment. They stretch the image over the rectangle, and the
    // restore below undoes them along with the clip.
    cairo_translate(cr, x0, y0);
    cairo_scale(cr, (x1 - x0) / cairo_image_surface_get_width(image.get()), (y1 - y0) / static_cast<double>(rows));
    cairo_set_source_surface(cr, image.get(), 0, 0);
    // Applies to the pattern just created by setting the source, so it has to follow that call.
    // Nearest keeps grid cells sharp instead of blending them.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void drawOnsets(cairo_t* cr, const Transcription& transcription, const Axes& axes) {
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.45);
    cairo_set_line_width(cr, 1.0);
    for (double onset : transcription.onsetSeconds) {
        // The half pixel centres a line of width 1 on one pixel column, where it would otherwise
        // blur over two.
        const double x = std::round(axes.x(onset)) + 0.5;
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x, height - bottom);
    }
    // One stroke for all the lines, so onsets that fall on the same pixel do not add up to a
    // brighter line.
    cairo_stroke(cr);
}

void drawNotes(cairo_t* cr, const Transcription& transcription, const Axes& axes) {
    const double halfStep = std::pow(2.0, 1.0 / 24.0);
    cairo_set_line_width(cr, 1.5);
    for (const TranscribedNote& note : transcription.notes) {
        const double hz = keyFrequency(note.key);
        const double x0 = axes.x(note.startSeconds);
        // In a 600 second recording a half-second note is under one pixel wide, so it is widened
        // to two to stay visible.
        const double x1 = std::max(x0 + 2.0, axes.x(note.endSeconds));
        const double y0 = axes.y(hz * halfStep);
        const double y1 = axes.y(hz / halfStep);
        cairo_rectangle(cr, x0, y0, x1 - x0, std::max(2.0, y1 - y0));
        cairo_set_source_rgba(cr, 0.2, 1.0, 0.4, 0.35);
        // Keeps the path so the outline below can reuse it.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.2, 1.0, 0.4);
        cairo_stroke(cr);
    }
}

// Places text with its baseline at y, either ending at x or centred on it. Font and colour are
// whatever the caller has set.
void drawText(cairo_t* cr, const std::string& text, double x, double y, bool rightAligned) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, rightAligned ? x - extents.x_advance : x - extents.x_advance / 2, y);
    cairo_show_text(cr, text.c_str());
}

void drawPitchAxis(cairo_t* cr, const Axes& axes) {
    // Key 69 is 440 Hz, with 12 keys an octave. Rounding inwards keeps each label inside the plot.
    const int lowKey = static_cast<int>(std::ceil(69 + 12 * std::log2(axes.lowHz / 440.0)));
    const int highKey = static_cast<int>(std::floor(69 + 12 * std::log2(axes.highHz / 440.0)));
    const double pixelsPerKey = (height - top - bottom) / std::max(1, highKey - lowKey + 1);
    // Labels are 11 units high, so every key is named only up to 51 keys; the default range has 61
    // at about 9.3 pixels each, and only the Cs are named.
    const bool everyKey = pixelsPerKey >= 11.0;
    cairo_set_font_size(cr, 11.0);
    cairo_set_line_width(cr, 1.0);
    for (int key = std::max(0, lowKey); key <= std::min(127, highKey); ++key) {
        const bool isC = key % 12 == 0;
        if (!everyKey && !isC) continue;
        const double y = std::round(axes.y(keyFrequency(key))) + 0.5;
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        drawText(cr, keyName(key), left - 8, y + 4, true);
        cairo_move_to(cr, left - 5, y);
        cairo_line_to(cr, left, y);
        cairo_stroke(cr);
    }
}

void drawTimeAxis(cairo_t* cr, const Axes& axes) {
    // A step of 1, 2 or 5 times a power of ten that gives about ten labels.
    const double rough = axes.seconds / 10.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    cairo_set_font_size(cr, 11.0);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1.0);
    // The small margin keeps the last label when repeated addition overshoots the end slightly.
    for (double t = 0.0; t <= axes.seconds + 1e-9; t += step) {
        const double x = std::round(axes.x(t)) + 0.5;
        cairo_move_to(cr, x, height - bottom);
        cairo_line_to(cr, x, height - bottom + 5);
        cairo_stroke(cr);
        char label[32];
        // Rounding to a whole number of steps keeps that accumulated error out of the label.
        std::snprintf(label, sizeof label, "%g", std::round(t / step) * step);
        drawText(cr, label, x, height - bottom + 18, false);
    }
    drawText(cr, _("time [s]"), (left + width - right) / 2, height - 6, false);
}

void drawPicture(cairo_t* cr, const Transcription& transcription, const std::string& title) {
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    const Axes axes = axesFor(transcription);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.12);
    cairo_rectangle(cr, left, top, width - left - right, height - top - bottom);
    cairo_fill(cr);
    drawStrength(cr, transcription, axes);
    drawOnsets(cr, transcription, axes);
    drawNotes(cr, transcription, axes);
    // The font must be chosen before the axes, whose label widths are measured with it.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    drawPitchAxis(cr, axes);
    drawTimeAxis(cr, axes);
    cairo_set_font_size(cr, 13.0);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, left, 20);
    // cairo puts the context into an error state on invalid UTF-8, so the title is escaped first.
    cairo_show_text(cr, text::utf8Escaped(title).c_str());
}

} // namespace

std::string pictureBytes(const Transcription& transcription, PictureFormat format, const std::string& title) {
    std::string bytes;
    if (format == PictureFormat::svg) {
        {
            Surface surface(cairo_svg_surface_create_for_stream(appendToString, &bytes, width, height));
            Context cr(cairo_create(surface.get()));
            drawPicture(cr.get(), transcription, title);
            // Finishing writes out the rest of the SVG, so the status and the bytes are complete
            // only afterwards.
            cairo_surface_finish(surface.get());
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
        }
        return bytes;
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
    Context cr(cairo_create(surface.get()));
    drawPicture(cr.get(), transcription, title);
    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png_stream(surface.get(), appendToString, &bytes) != CAIRO_STATUS_SUCCESS) return {};
    return bytes;
}
