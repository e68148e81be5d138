// Each shader program draws a small known primitive off screen; the read-back pixels must
// show it where expected.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shader_test_support.hpp"

namespace quorvel::test {
namespace {

// Colour that the cleared target keeps where no draw covers a pixel. Every "empty" expectation
// below compares against it.
constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba red{255, 0, 0, 255};
// Float form of red, which line() uses when no colour is given. A fully covered pixel then reads
// back as the byte value red.
constexpr Color red_color{1, 0, 0, 1};

// Two packed floats, 8 bytes per point, uploaded unchanged as the 2D positions of the line,
// scatter and grid draws.
struct Vec2 {
    float x, y;
};

// Data coordinates are pixels of the target: x to the right, y downwards.
FrameUBO pixel_frame() { return frame_ubo_screen(float(target_size), float(target_size)); }

// A 3D view of the normalised box straight down the z axis: x in [-6, 6] across the target,
// y up, nearer points (larger z) at smaller depth; the camera sits on +z.
FrameUBO box_frame() {
    // View and model stay identity, so the projection alone places box coordinates on the target.
    FrameUBO frame{};
    set_identity(frame.view);
    set_identity(frame.model);
    // An x scale of 1/6 maps box x in [-6, 6] to clip x in [-1, 1]. With box_pixel, x -6 lands on
    // column 0 and x 6 on column 64.
    frame.projection[0] = 1.0f / 6.0f;
    // The negative y scale turns box y, which points up, into target rows, which count downwards.
    // Box y 0.1 therefore lands on row 31, just above the centre row 32.
    frame.projection[5] = -1.0f / 6.0f;
    // With element 14 as the z translation, depth = 0.5 - z/12. So z 6 gives 0, z -6 gives 1, z 1
    // gives about 0.417 and z 2 gives about 0.333.
    frame.projection[10] = -1.0f / 12.0f;
    frame.projection[14] = 0.5f;
    // w stays 1, so there is no perspective divide and the view is orthographic.
    frame.projection[15] = 1.0f;
    frame.viewport_size[0] = float(target_size);
    frame.viewport_size[1] = float(target_size);
    // The camera sits far out on +z, so the view direction at the patches lies along +z. The
    // head-on specular values in the lighting tests rely on this.
    frame.camera_pos[2] = 100.0f;
    // The light points along +z, which lights the patches head-on. One lighting test zeroes it to
    // get the default key light.
    frame.light_dir[2] = 1.0f;
    return frame;
}

// Pixel column or row of a box coordinate in box_frame.
constexpr std::uint32_t box_pixel(float v) { return std::uint32_t(32.0f + v * 32.0f / 6.0f); }

// Builds a 2D line draw in pixel coordinates and puts the points in storage. The vertex shader
// expands each segment into two triangles, hence 6 vertices per segment, so 3 points give 12. At
// least two points are needed.
ShaderDraw line(std::vector<Vec2> points, float width, Color color = red_color) {
    ShaderDraw draw;
    draw.type = PipelineType::Line;
    draw.frame = pixel_frame();
    draw.push.color = color;
    draw.push.line_width = width;
    draw.count = 6 * std::uint32_t(points.size() - 1);
    draw.storage = as_bytes(points);
    return draw;
}

// A width of 6 about y = 32 covers [29, 35), so rows 29 to 34 have their centres inside. Rows 28
// and 35 sit in the antialiased fringe, and rows 27 and 36 lie beyond it.
TEST_F(ShaderDrawTest, LineCoversItsWidthInItsColour) {
    const std::vector<Rgba> picture = render({line({{8, 32}, {56, 32}}, 6)});
    for (std::uint32_t x : {9u, 20u, 32u, 54u}) {
        for (std::uint32_t y = 29; y <= 34; ++y) {
            EXPECT_TRUE(pixel_is(picture, x, y, red));  // within 3 px of the centre line
        }
        EXPECT_TRUE(pixel_is(picture, x, 27, black));  // beyond the 1 px fringe
        EXPECT_TRUE(pixel_is(picture, x, 36, black));
        EXPECT_GT(at(picture, x, 28)[0], 60);  // in the fringe: partly covered
        EXPECT_LT(at(picture, x, 28)[0], 200);
    }
    EXPECT_TRUE(pixel_is(picture, 6, 32, black));  // the segment ends where its points do
    EXPECT_TRUE(pixel_is(picture, 58, 32, black));
}

// Alpha 0.5 times opacity 0.5 is 0.25, blended over black. That gives red 0.25 x 255 = 63.75,
// which reads back as 64 with green and blue at 0.
TEST_F(ShaderDrawTest, LineAlphaIsColourAlphaTimesOpacity) {
    ShaderDraw draw = line({{8, 32}, {56, 32}}, 6, {1, 0, 0, 0.5f});
    draw.push.opacity = 0.5f;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, 32, 32, {64, 0, 0, 255}));
}

// A hairline at y = 32.5 runs through the centre of row 32 alone, so rows 31 and 33 stay black.
TEST_F(ShaderDrawTest, ZeroWidthLineIsAOnePixelHairline) {
    const std::vector<Rgba> picture = render({line({{8, 32.5f}, {56, 32.5f}}, 0)});
    EXPECT_TRUE(pixel_is(picture, 32, 32, red));
    EXPECT_TRUE(pixel_is(picture, 32, 31, black));
    EXPECT_TRUE(pixel_is(picture, 32, 33, black));
}

TEST_F(ShaderDrawTest, LineDrawsTheSegmentsOfItsVertexRange) {
    // Segment 1 alone, as the renderer draws a line culled to the visible range.
    ShaderDraw draw = line({{8, 16}, {48, 16}, {48, 56}}, 4);
    // Segment k owns vertices 6k to 6k + 5. Vertex 6 with count 6 therefore draws (48, 16) to (48,
    // 56) and skips segment 0, so (24, 16) stays black.
    draw.first_vertex = 6;
    draw.count = 6;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, 24, 16, black));
    EXPECT_TRUE(pixel_is(picture, 48, 36, red));
}

TEST_F(ShaderDrawTest, DashPhaseRunsOnAcrossSegments) {
    // Pattern {6, 4}: dashes cover [0, 6) of every 10 px measured from the first point.
    const auto dashed = [&](std::int32_t count) {
        ShaderDraw draw = line({{4, 32}, {30, 32}, {60, 32}}, 4);
        // Line style 2 turns dashing on. dash_count is the number of pattern entries in use, and
        // dash_total is their sum, 6 + 4.
        draw.push.line_style = 2;
        draw.push.dash_pattern[0] = 6;
        draw.push.dash_pattern[1] = 4;
        draw.push.dash_total = 10;
        draw.push.dash_count = count;
        return render({draw});
    };
    // Pixel x is sampled at x + 0.5, so distances count from x = 4. Had the phase restarted at
    // (30, 32), pixel 37, 7.5 into segment 1, would fall in a gap and read black.
    const std::vector<Rgba> picture = dashed(2);
    EXPECT_TRUE(pixel_is(picture, 6, 32, red));     // distance 2.5: in a dash
    EXPECT_TRUE(pixel_is(picture, 11, 32, black));  // 7.5: in a gap
    EXPECT_TRUE(pixel_is(picture, 37, 32, red));    // 33.5 from the start, 7.5 into segment 1
    EXPECT_TRUE(pixel_is(picture, 41, 32, black));  // 37.5: in a gap

    const std::vector<Rgba> solid = dashed(0);  // an empty pattern draws a solid line
    EXPECT_TRUE(pixel_is(solid, 11, 32, red));
    EXPECT_TRUE(pixel_is(solid, 41, 32, red));
}

// Marker probes in pixels from the marker centre at (32, 32); point size 40.
struct MarkerCase {
    // The value pushed as marker_type. Values 0 and 18 are not among the named shapes, and the
    // table expects a filled circle for both.
    std::uint32_t marker_type;
    // Offsets (dx, dy) whose red channel must exceed 150, meaning well inside the shape and clear
    // of its antialiased edge.
    std::vector<std::array<int, 2>> covered;
    // Offsets whose red channel must stay under 15, such as the hollow centre of an outline shape
    // or a point just past its edge.
    std::vector<std::array<int, 2>> empty;
};

// With point size 40, a shape reaches about 20 px from its centre. Probes between 8 and 19 px
// separate outline from fill and one shape from another. dy grows downwards, so a negative dy is
// above the centre.
const std::vector<MarkerCase> marker_cases = {
    {1, {{0, 0}, {8, 0}}, {{14, 0}, {9, 9}}},                                    // point
    {2, {{16, 0}, {0, -17}}, {{0, 0}, {8, 0}, {19, 0}}},                         // circle
    {3, {{0, 0}, {12, 0}, {0, -12}}, {{8, 8}, {17, 0}}},                         // plus
    {4, {{0, 0}, {8, 8}, {-8, 8}}, {{12, 0}, {0, -12}}},                         // cross
    {5, {{0, 0}, {0, -10}, {-10, -4}, {10, -4}}, {{0, 11}, {0, 14}, {12, -12}}}, // star, point up
    {6, {{13, 0}, {13, 13}, {0, -14}}, {{0, 0}, {16, 16}}},                      // square
    {7, {{16, 0}, {0, -16}}, {{0, 0}, {10, 10}}},                                // diamond
    {8, {{-12, 10}, {12, 10}, {0, -13}}, {{0, 0}, {-12, -10}, {12, -10}}},       // triangle up
    {9, {{-12, -11}, {12, -11}, {0, 12}}, {{0, 0}, {-12, 9}, {12, 9}}},          // triangle down
    {10, {{10, -12}, {10, 12}, {-13, 0}}, {{0, 0}, {-10, -12}, {-10, 12}}},      // triangle left
    {11, {{-11, -12}, {-11, 12}, {12, 0}}, {{0, 0}, {9, -12}, {9, 12}}},         // triangle right
    {12, {{0, 13}, {0, -16}}, {{0, 0}, {-15, -15}}},                             // pentagon
    {13, {{0, 15}, {0, -16}}, {{0, 0}, {-15, -15}}},                             // hexagon
    {14, {{0, 0}, {12, 0}}, {{13, 13}, {19, 0}}},                                // filled circle
    {15, {{0, 0}, {12, 12}}, {{16, 0}}},                                         // filled square
    {16, {{0, 0}, {14, 0}}, {{10, 10}}},                                         // filled diamond
    {17, {{0, 0}, {-12, 10}, {12, 10}}, {{-12, -10}, {12, -10}}},                // filled triangle up
    {0, {{0, 0}, {12, 0}}, {{13, 13}, {19, 0}}},   // no marker: filled circle
    {18, {{0, 0}, {12, 0}}, {{13, 13}, {19, 0}}},  // unknown: filled circle
};

TEST_F(ShaderDrawTest, EveryMarkerShapeCoversItsOwnPixels) {
    const std::vector<Vec2> points = {{100, 100}, {32, 32}};  // the second one is drawn
    for (const MarkerCase& c : marker_cases) {
        SCOPED_TRACE("marker_type " + std::to_string(c.marker_type));
        ShaderDraw draw;
        draw.type = PipelineType::Scatter;
        draw.frame = pixel_frame();
        draw.push.color = red_color;
        draw.push.point_size = 40;
        draw.push.marker_type = c.marker_type;
        // Had the instance index been ignored, point 0 at (100, 100) would be drawn outside the
        // target and every covered probe would fail.
        draw.storage = as_bytes(points);
        // Six vertices make one quad of two triangles for the single marker instance.
        draw.count = 6;
        draw.first_instance = 1;  // the instance index picks the point
        const std::vector<Rgba> picture = render({draw});
        for (const auto& [dx, dy] : c.covered) {
            EXPECT_GT(at(picture, 32 + dx, 32 + dy)[0], 150) << "covered " << dx << ", " << dy;
        }
        for (const auto& [dx, dy] : c.empty) {
            EXPECT_LT(at(picture, 32 + dx, 32 + dy)[0], 15) << "empty " << dx << ", " << dy;
        }
    }
}

// The grid takes 2D points from vertex bytes rather than storage and draws them as a line list.
// Its two vertices make one line through the centre of column 20. Opacity 0.2 is set, yet the
// column reads back pure green.
TEST_F(ShaderDrawTest, GridDrawsLinesAndTrianglesInItsColourIgnoringOpacity) {
    ShaderDraw grid;
    grid.type = PipelineType::Grid;
    grid.frame = pixel_frame();
    grid.push.color = {0, 1, 0, 1};
    grid.push.opacity = 0.2f;
    grid.vertices = as_bytes(std::vector<Vec2>{{20.5f, 0}, {20.5f, 64}});
    grid.count = 2;
    // The fill copies its frame and opacity from the grid draw. Its triangle's hypotenuse is x + y
    // = 68, so (44, 12), at 44.5 + 12.5, is inside and (56, 24), at 81, is outside.
    ShaderDraw fill = grid;
    fill.type = PipelineType::GridFill;
    fill.push.color = {0, 0, 1, 1};
    fill.vertices = as_bytes(std::vector<Vec2>{{40, 8}, {60, 8}, {40, 28}});
    fill.count = 3;
    const std::vector<Rgba> picture = render({grid, fill});
    EXPECT_TRUE(pixel_is(picture, 20, 40, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_is(picture, 18, 40, black));
    EXPECT_TRUE(pixel_is(picture, 22, 40, black));
    EXPECT_TRUE(pixel_is(picture, 44, 12, {0, 0, 255, 255}));
    EXPECT_TRUE(pixel_is(picture, 56, 24, black));
}

TEST_F(ShaderDrawTest, StatFillUsesItsPerVertexAlphaInsteadOfOpacity) {
    // x and y plus a per-vertex alpha, 12 bytes per vertex.
    struct FillVertex {
        float x, y, alpha;
    };
    ShaderDraw draw;
    draw.type = PipelineType::StatFill;
    draw.frame = pixel_frame();
    draw.push.color = {0, 0, 1, 1};
    // A zero opacity would hide the fill if the program used it. The per-vertex alpha of 0.5 alone
    // gives blue 127.5, which reads back as 128.
    draw.push.opacity = 0.0f;
    draw.vertices = as_bytes(std::vector<FillVertex>{{8, 8, 0.5f}, {56, 8, 0.5f}, {8, 56, 0.5f}});
    draw.count = 3;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, 16, 16, {0, 0, 128, 255}));
    EXPECT_TRUE(pixel_is(picture, 48, 48, black));
}

TEST_F(ShaderDrawTest, Grid3DMultipliesOpacityIntoAlpha) {
    struct V3 {
        float x, y, z;
    };
    // Both 3D grid types must give the same picture. Nothing else is drawn, so whether depth is
    // tested cannot tell them apart here.
    for (PipelineType type : {PipelineType::Grid3D, PipelineType::Grid3DNoDepth}) {
        ShaderDraw draw;
        draw.type = type;
        draw.frame = box_frame();
        draw.push.color = {0, 1, 0, 1};
        draw.push.opacity = 0.5f;
        // Box y 0.1 projects to 32 - 0.53, which is row 31. Green 1 times opacity 0.5 over black
        // reads back as 128, and row 28 stays clear.
        draw.vertices = as_bytes(std::vector<V3>{{-6, 0.1f, 0}, {6, 0.1f, 0}});
        draw.count = 2;
        const std::vector<Rgba> picture = render({draw});
        EXPECT_TRUE(pixel_is(picture, 20, 31, {0, 128, 0, 255}));
        EXPECT_TRUE(pixel_is(picture, 20, 28, black));
    }
}

// Four floats, 16 bytes per point, read from storage by the 3D line and scatter draws. w is left
// at 0 here.
struct Point4 {
    float x, y, z, w;
};

// A 3D line or marker draw of `points` on the x axis of the box view.
ShaderDraw box_points(PipelineType type, std::vector<float> xs) {
    std::vector<Point4> points;
    for (float x : xs) {
        points.push_back({x, 0, 0, 0});
    }
    ShaderDraw draw;
    draw.type = type;
    draw.frame = box_frame();
    draw.push.color = red_color;
    draw.storage = as_bytes(points);
    // Six vertices make one segment for Line3D, or one marker quad per instance for Scatter3D.
    draw.count = 6;
    return draw;
}

// The segment spans x -5 to 5, but only the part inside the data box shows. Columns 18 and 45 (x
// ±2.5) are red, while columns 10 and 53 (x ±4) stay black.
TEST_F(ShaderDrawTest, Line3DIsCutAtTheDataBox) {
    ShaderDraw draw = box_points(PipelineType::Line3D, {-5, 5});
    draw.push.line_width = 4;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, box_pixel(-2.5f), 32, red));
    EXPECT_TRUE(pixel_is(picture, box_pixel(2.5f), 32, red));
    EXPECT_TRUE(pixel_is(picture, box_pixel(-4), 32, black));
    EXPECT_TRUE(pixel_is(picture, box_pixel(4), 32, black));
}

TEST_F(ShaderDrawTest, Scatter3DMarkersOutsideTheDataBoxAreInvisible) {
    ShaderDraw draw = box_points(PipelineType::Scatter3D, {-1.5f, 4.5f});
    draw.push.point_size = 8;
    draw.push.marker_type = 14;
    // Two instances draw both points. x -1.5 (column 24) lies inside the box, while x 4.5 (column
    // 56) lies beyond it and is not drawn.
    draw.instance_count = 2;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, box_pixel(-1.5f), 32, red));
    EXPECT_TRUE(pixel_is(picture, box_pixel(4.5f), 32, black));
}

// Position, then normal, 24 bytes per vertex, as the lit 3D programs read them.
struct LitVertex {
    float px, py, pz, nx, ny, nz;
};

// A square patch of the box's xy plane at height z, facing +z or -z.
std::vector<LitVertex> patch(float z, float normal_z, float half = 1.5f) {
    // Two triangles that share the diagonal from (half, -half) to (-half, half). With half 1.5 the
    // patch spans columns 24 to 40, so it covers (32, 32) but not (4, 4).
    const std::array<std::array<float, 2>, 6> corners = {
        {{-half, -half}, {half, -half}, {-half, half}, {-half, half}, {half, -half}, {half, half}}};
    std::vector<LitVertex> vertices;
    for (const auto& [x, y] : corners) {
        vertices.push_back({x, y, z, 0, 0, normal_z});
    }
    return vertices;
}

// A lit patch in colour (0.5, 0.2, 0.1). With z = 0 and normal +z it faces both the light and the
// camera of box_frame head-on.
ShaderDraw lit_patch(PipelineType type, float z = 0, float normal_z = 1) {
    ShaderDraw draw;
    draw.type = type;
    draw.frame = box_frame();
    draw.push.color = {0.5f, 0.2f, 0.1f, 1};
    draw.vertices = as_bytes(patch(z, normal_z));
    draw.count = 6;
    return draw;
}

Rgba rgb(float r, float g, float b) {
    // Clamps to [0, 1] and rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128.
    const auto byte = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return {byte(r), byte(g), byte(b), 255};
}

TEST_F(ShaderDrawTest, LitProgramsShadeAHeadOnPatch) {
    // Light and view along the normal: full diffuse and specular. The fill light from
    // (-0.3, -0.5, 0.4) meets the normal at cos = 0.4 / |(-0.3, -0.5, 0.4)|.
    const float fill = 0.4f / 0.70710678f;
    // The gain scales the base colour, and the specular term adds equally to each channel. For
    // Surface3D: 0.15 + 0.65 + 0.15 x 0.566 = 0.885, so red is 0.5 x 0.885 + 0.3 = 0.742, byte
    // 189.
    const auto lit = [](float gain, float specular) {
        return rgb(0.5f * gain + specular, 0.2f * gain + specular, 0.1f * gain + specular);
    };
    const struct {
        PipelineType type;
        Rgba expected;
    } cases[] = {
        {PipelineType::Surface3D, lit(0.15f + 0.65f + 0.15f * fill, 0.3f)},
        {PipelineType::Mesh3D, lit(0.15f + 0.65f + 0.15f * fill, 0.3f)},
        {PipelineType::Arrow3D, lit(0.18f + 0.62f + 0.18f * fill, 0.35f)},
        {PipelineType::Marker3D, rgb(0.5f, 0.2f, 0.1f)},  // intensity clamped to 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        const std::vector<Rgba> picture = render({lit_patch(c.type)});
        EXPECT_TRUE(pixel_is(picture, 32, 32, c.expected, 3));
        EXPECT_TRUE(pixel_is(picture, 4, 4, black));
    }
}

// For Surface3D, dash_count carries a colour map index and dash_pattern[0] and [1] carry the map's
// value range. Map 0 keeps the push colour, as the first case shows.
TEST_F(ShaderDrawTest, SurfaceLightingCases) {
    const float fill = 0.4f / 0.70710678f;
    const float head_on = 0.15f + 0.65f + 0.15f * fill;  // ambient + diffuse + fill
    // A grey map value lit head-on, plus the same 0.3 specular.
    const auto grey = [&](float base) { return rgb(base * head_on + 0.3f, base * head_on + 0.3f,
                                                   base * head_on + 0.3f); };
    const struct {
        const char* name;
        float z, normal_z;
        int colormap;
        float range;
        Rgba expected;
    } cases[] = {
        {"seen from behind, lit as facing the viewer", 0, -1, 0, 6,
         rgb(0.5f * head_on + 0.3f, 0.2f * head_on + 0.3f, 0.1f * head_on + 0.3f)},
        {"grayscale map at mid height", 0, 1, 7, 6, grey(0.5f)},
        {"grayscale map low down", -1.8f, 1, 7, 6, grey(0.2f)},
        {"unknown map is mid grey", 2.4f, 1, 9, 6, grey(0.5f)},
        {"degenerate map range takes the middle", 2.4f, 1, 7, 0.00005f, grey(0.5f)},
        {"outside the data box", 3.5f, 1, 0, 6, black},
    };
    // With range 6 the map spans z -3 to 3, so z 0 gives 0.5 and z -1.8 gives (-1.8 + 3) / 6 =
    // 0.2. Map 9 and a near-zero range both give 0.5. z 3.5 lies outside the box, so nothing is
    // drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShaderDraw draw = lit_patch(PipelineType::Surface3D, c.z, c.normal_z);
        draw.push.dash_count = c.colormap;
        // The range is centred on zero, so range 6 gives [-3, 3].
        draw.push.dash_pattern[0] = -c.range / 2;
        draw.push.dash_pattern[1] = c.range / 2;
        EXPECT_TRUE(pixel_is(render({draw}), 32, 32, c.expected, 3));
    }
}

TEST_F(ShaderDrawTest, SurfaceWithoutLightDirectionUsesTheDefaultKeyLightAndShininess) {
    // Key light (0.5, 0.7, 1) normalised, seen head-on; marker_size is the shininess only
    // when marker_type is 0.
    const float l[3] = {0.5f / 1.3190906f, 0.7f / 1.3190906f, 1.0f / 1.3190906f};
    // The half vector of light l and view +z is (l0, l1, l2 + 1). Its normalised z is N·H for the
    // +z normal, about 0.938 for l = (0.379, 0.531, 0.758).
    const float n_dot_h =
        (l[2] + 1) / std::sqrt(l[0] * l[0] + l[1] * l[1] + (l[2] + 1) * (l[2] + 1));
    // Diffuse is N·L x 0.65 = l2 x 0.65 = 0.493, so the gain is 0.15 + 0.493 + 0.085 = 0.728.
    const float gain = 0.15f + l[2] * 0.65f + 0.15f * 0.4f / 0.70710678f;
    for (const auto& [marker_type, shininess] : {std::pair{0u, 6.0f}, {1u, 32.0f}}) {
        SCOPED_TRACE(marker_type);
        ShaderDraw draw = lit_patch(PipelineType::Surface3D);
        // Zeroes the only nonzero component of light_dir. The resulting zero vector makes the
        // shader fall back to the default key light.
        draw.frame.light_dir[2] = 0;
        draw.push.marker_type = marker_type;
        draw.push.marker_size = 6;
        // Shininess 6 gives 0.938^6 x 0.3, about 0.20. Shininess 32 gives about 0.04.
        const float specular = std::pow(n_dot_h, shininess) * 0.3f;
        EXPECT_TRUE(pixel_is(render({draw}), 32, 32,
                             rgb(0.5f * gain + specular, 0.2f * gain + specular,
                                 0.1f * gain + specular),
                             3));
    }
}

TEST_F(ShaderDrawTest, OpaqueTypesWriteDepthTranslucentTypesOnlyTest) {
    // The 3D marker program shades a head-on patch in exactly its colour.
    const auto patch_at = [&](PipelineType type, float z, Color color) {
        ShaderDraw draw = lit_patch(type, z);
        draw.push.color = color;
        return draw;
    };
    // Depths from box_frame: z 1 is about 0.417, z -1 about 0.583 and z 2 about 0.333. Each case
    // relies on the draws running in list order.
    const ShaderDraw near_red = patch_at(PipelineType::Marker3D, 1, red_color);
    // Behind a patch that wrote its depth.
    EXPECT_TRUE(pixel_is(render({near_red, patch_at(PipelineType::Marker3DTransparent, -1,
                                                         {0, 0, 1, 1})}),
                         32, 32, red));
    // Equal depth passes the translucent test.
    EXPECT_TRUE(pixel_is(render({near_red, patch_at(PipelineType::Marker3DTransparent, 1,
                                                         {0, 1, 0, 1})}),
                         32, 32, {0, 255, 0, 255}));
    // A translucent patch leaves no depth behind for a farther opaque one.
    EXPECT_TRUE(pixel_is(render({patch_at(PipelineType::Marker3DTransparent, 2, {0, 1, 0, 1}),
                                      near_red}),
                         32, 32, red));
}

// Position with depth, atlas uv and an RGBA8 colour packed into one word, 24 bytes per vertex.
struct TextVertex {
    float x, y, z, u, v;
    std::uint32_t color;
};

TEST_F(ShaderDrawTest, TextSamplesAtlasCoverage) {
    // Four blocks of four atlas texels with coverage 255, 141 (0.553: opaque), 1 (0.004:
    // dropped) and 0; the blocks keep filtered samples inside them exact.
    TextureImage atlas{16, 1, {}};
    // Each texel is white with the coverage in alpha, so alpha is the only thing that varies
    // across the atlas.
    for (std::uint8_t coverage : {255, 141, 1, 0}) {
        for (int texel = 0; texel < 4; ++texel) {
            atlas.rgba.insert(atlas.rgba.end(), {255, 255, 255, coverage});
        }
    }
    const std::uint32_t green = 0xFF00FF00u;  // RGBA8 with red in the low byte
    ShaderDraw draw;
    draw.type = PipelineType::Text;
    draw.frame = pixel_frame();
    draw.texture = &atlas;
    // The quad spans x 16 to 48 with u 0 to 1, so each 4-texel block covers 8 columns. Pixel 20
    // samples block 0, 28 block 1, 36 block 2 and 44 block 3, while pixel 10 lies left of the
    // quad.
    draw.vertices = as_bytes(std::vector<TextVertex>{{16, 16, 0.5f, 0, 0, green},
                                                     {48, 16, 0.5f, 1, 0, green},
                                                     {16, 48, 0.5f, 0, 1, green},
                                                     {16, 48, 0.5f, 0, 1, green},
                                                     {48, 16, 0.5f, 1, 0, green},
                                                     {48, 48, 0.5f, 1, 1, green}});
    draw.count = 6;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, 20, 32, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_is(picture, 28, 32, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_is(picture, 36, 32, black));
    EXPECT_TRUE(pixel_is(picture, 44, 32, black));
    EXPECT_TRUE(pixel_is(picture, 10, 32, black));
}

TEST_F(ShaderDrawTest, Image3DDrawsItsTextureWithOpacity) {
    // Position and uv, 20 bytes per vertex, with no colour: the texture supplies it.
    struct ImageVertex {
        float x, y, z, u, v;
    };
    // A single red texel. With opacity 0.5 over black, the centre reads 128 red.
    const TextureImage image{1, 1, {255, 0, 0, 255}};
    ShaderDraw draw;
    draw.type = PipelineType::Image3D;
    draw.frame = box_frame();
    draw.push.opacity = 0.5f;
    draw.texture = &image;
    // The quad spans box -2 to 2, about columns 21 to 42, so it covers (32, 32) and leaves (4, 4)
    // black.
    draw.vertices = as_bytes(std::vector<ImageVertex>{{-2, -2, 0, 0, 0}, {2, -2, 0, 1, 0},
                                                      {-2, 2, 0, 0, 1}, {-2, 2, 0, 0, 1},
                                                      {2, -2, 0, 1, 0}, {2, 2, 0, 1, 1}});
    draw.count = 6;
    const std::vector<Rgba> picture = render({draw});
    EXPECT_TRUE(pixel_is(picture, 32, 32, {128, 0, 0, 255}));
    EXPECT_TRUE(pixel_is(picture, 4, 4, black));
}

}  // namespace
}  // namespace quorvel::test
