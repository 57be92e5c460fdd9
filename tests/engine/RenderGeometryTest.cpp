/*
 * Checks the meshes behind radial fills and the fit of the 720 x 1280 canvas into a given pixel
 * size, on numbers alone with nothing drawn. The fill tests let BuildRadialFill write into an
 * ImageMesh, then judge its area, vertex positions and index count. The letterbox test runs once
 * for each BoxCase and takes points from canvas to pixel and back.
 */
#include "engine/render/ImageGeometry.h"
#include "engine/render/Letterbox.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace eng;

namespace {
// Adds half the absolute cross product of each triangle's edges, so winding does not matter, but
// overlapping triangles count twice.
float Area(const ImageMesh& m) {
    float area = 0;
    // Not size() - 2: the size is unsigned and would wrap round on an empty mesh.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vector2 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                c = m.vertices[m.indices[i + 2]].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

constexpr Rect kRect = {-50, -100, 100, 200}; // not square: angles are taken as if it were

TEST(RenderGeometryTest, ARadialFillCoversItsShareOfTheRectangle) {
    for (float amount : {0.1f, 0.25f, 0.3f, 0.5f, 0.8f, 1.0f}) {
        for (bool clockwise : {true, false}) {
            ImageMesh mesh;
            BuildRadialFill(kRect, amount, clockwise, 0, 10, mesh);
            // Equal angles do not cut equal areas of a square, but the quarters do.
            if (std::fmod(amount, 0.25f) < 1e-6f) {
                EXPECT_NEAR(Area(mesh), amount * 100 * 200, 1e-2) << amount;
            }
            for (const auto& v : mesh.vertices) {
                EXPECT_GE(v.position.x, kRect.x - 1e-4f);
                EXPECT_LE(v.position.x, kRect.x + kRect.width + 1e-4f);
                // The picture is read where the vertex lies.
                EXPECT_NEAR(v.uv.x, (v.position.x - kRect.x) / kRect.width, 1e-5);
                // v runs against y: the bottom edge, y = -100, reads v = 1 and the top edge v = 0.
                EXPECT_NEAR(v.uv.y, 1 - (v.position.y - kRect.y) / kRect.height, 1e-5);
            }
        }
    }
}

TEST(RenderGeometryTest, AQuarterFillStaysInItsQuadrant) {
    ImageMesh cw, ccw;
    BuildRadialFill(kRect, 0.25f, true, 0, 10, cw);
    BuildRadialFill(kRect, 0.25f, false, 0, 10, ccw);
    for (const auto& v : cw.vertices)
        EXPECT_TRUE(v.position.x > -1e-4f && v.position.y > -1e-4f);
    for (const auto& v : ccw.vertices)
        EXPECT_TRUE(v.position.x < 1e-4f && v.position.y > -1e-4f);
}

TEST(RenderGeometryTest, ARingFillCoversOnlyItsBandInSteps) {
    ImageMesh mesh;
    BuildRadialFill({-100, -100, 200, 200}, 0.5f, true, 0.6f, 10, mesh);
    // 180 / 10 = 18 steps, each a quad of two triangles: 108 indices.
    EXPECT_EQ(mesh.indices.size(), 18u * 6) << "180 degrees in 10-degree steps";
    for (const auto& v : mesh.vertices) {
        float r = v.position.magnitude();
        EXPECT_TRUE(std::abs(r - 60) < 1e-3f || std::abs(r - 100) < 1e-3f) << r;
        EXPECT_GE(v.position.x, -1e-3f) << "clockwise from the top: the right half";
    }
    // Half the area between radii 60 and 100, about 10053. Straight edges spanning 10 degrees lose
    // some 0.5% of it, hence the 1% tolerance.
    float band = 3.14159265f * (100 * 100 - 60 * 60) / 2;
    EXPECT_NEAR(Area(mesh), band, band * 0.01f);
}

TEST(RenderGeometryTest, EmptyAndOverfullFills) {
    ImageMesh mesh;
    BuildRadialFill(kRect, 0, true, 0, 10, mesh);
    BuildRadialFill(kRect, -1, true, 0.5f, 10, mesh);
    EXPECT_TRUE(mesh.indices.empty());
    // An amount above 1 counts as 1. The mesh is still empty here, so the six indices are this
    // call's alone.
    BuildRadialFill(kRect, 7, true, 0, 10, mesh);
    EXPECT_EQ(mesh.indices.size(), 6u) << "a full fill is the plain rectangle";
}

// The scale is the smaller of width / 720 and height / 1280; each offset is half the space left,
// rounded down. For 1920 x 1080 that is 0.84375, a canvas 607.5 wide and 1312.5 / 2 = 656.25, so
// 656.
struct BoxCase {
    int width, height;
    float scale, offsetX, offsetY;
};

class LetterboxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LetterboxTest, FitsTheCanvasCentredAndMapsBothWays) {
    const BoxCase& c = GetParam();
    Letterbox box = Letterbox::Fit(c.width, c.height);
    EXPECT_FLOAT_EQ(box.scale, c.scale);
    EXPECT_FLOAT_EQ(box.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(box.offsetY, c.offsetY);
    // The canvas's top-left corner is its (0, 1280); y runs the other way in pixels.
    Vector2 topLeft = box.CanvasToPixel({0, 1280});
    EXPECT_FLOAT_EQ(topLeft.x, c.offsetX);
    EXPECT_FLOAT_EQ(topLeft.y, c.offsetY);
    Vector2 bottomRight = box.CanvasToPixel({720, 0});
    EXPECT_FLOAT_EQ(bottomRight.y, c.offsetY + 1280 * c.scale);
    for (Vector2 p : {Vector2{0, 0}, Vector2{360, 640}, Vector2{700.5f, 12.25f}}) {
        Vector2 back = box.PixelToCanvas(box.CanvasToPixel(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LetterboxTest,
                         ::testing::Values(BoxCase{720, 1280, 1, 0, 0},
                                           BoxCase{1080, 1920, 1.5f, 0, 0},
                                           BoxCase{1920, 1080, 0.84375f, 656, 0},
                                           BoxCase{720, 1600, 1, 0, 160},   // a tall phone
                                           BoxCase{361, 640, 0.5f, 0, 0})); // odd pixel left over
} // namespace
