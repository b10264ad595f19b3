// The skyline texture atlas: placement, merging, tie-breaks, borders, a full
// atlas, clearing and pixel copies. (The GL upload is in tests/gl.)
#include "toolkit/texture-atlas.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Node {
    int x, y, z;
    bool operator==(const Node& o) const { return x == o.x && y == o.y && z == o.z; }
};
std::ostream& operator<<(std::ostream& os, const Node& n)
{
    return os << "{" << n.x << ", " << n.y << ", " << n.z << "}";
}

std::vector<Node> Skyline(const texture_atlas_t* atlas)
{
    std::vector<Node> nodes;
    const ivec3* p = (const ivec3*)atlas->nodes->items;
    for (size_t i = 0; i < atlas->nodes->size; ++i) nodes.push_back({p[i].x, p[i].y, p[i].z});
    return nodes;
}

void SetSkyline(texture_atlas_t* atlas, const std::vector<Node>& nodes)
{
    vector_clear(atlas->nodes);
    for (const Node& n : nodes) {
        ivec3 node = {{n.x, n.y, n.z}};
        vector_push_back(atlas->nodes, &node);
    }
}

void ExpectRegion(ivec4 r, int x, int y, int w, int h)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

TEST(ToolkitTextureAtlas, FirstRegionsAndMerging)
{
    texture_atlas_t* atlas = texture_atlas_new(512, 512, 1);
    EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 1, 510}}));
    EXPECT_EQ(atlas->used, 0u);
    EXPECT_EQ(atlas->id, 0u);

    ExpectRegion(texture_atlas_get_region(atlas, 5, 5), 1, 1, 5, 5);
    EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 6, 5}, {6, 1, 505}}));
    EXPECT_EQ(atlas->used, 25u);

    ExpectRegion(texture_atlas_get_region(atlas, 5, 5), 6, 1, 5, 5);
    EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 6, 10}, {11, 1, 500}}));

    // Spanning two segments of different heights: it sits below the higher
    // one, covers the first segment whole and trims the start of the second.
    SetSkyline(atlas, {{1, 6, 10}, {11, 3, 500}});
    ExpectRegion(texture_atlas_get_region(atlas, 505, 2), 1, 6, 505, 2);
    EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 8, 505}, {506, 3, 5}}));
    texture_atlas_delete(atlas);
}

TEST(ToolkitTextureAtlas, TiesGoToTheNarrowerThenTheLeftmostSegment)
{
    texture_atlas_t* atlas = texture_atlas_new(32, 32, 1);
    // Same bottom edge at x 1 (segment 10 wide) and x 17 (4 wide).
    SetSkyline(atlas, {{1, 3, 10}, {11, 5, 6}, {17, 3, 4}, {21, 5, 10}});
    ExpectRegion(texture_atlas_get_region(atlas, 4, 2), 17, 3, 4, 2);
    EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 3, 10}, {11, 5, 20}}));

    // Equal widths: the leftmost.
    SetSkyline(atlas, {{1, 3, 4}, {5, 5, 4}, {9, 3, 4}, {13, 5, 18}});
    ExpectRegion(texture_atlas_get_region(atlas, 4, 2), 1, 3, 4, 2);

    // A lower bottom edge beats a narrower segment.
    SetSkyline(atlas, {{1, 4, 2}, {3, 2, 28}});
    ExpectRegion(texture_atlas_get_region(atlas, 2, 2), 3, 2, 2, 2);
    texture_atlas_delete(atlas);
}

TEST(ToolkitTextureAtlas, BordersAreNeverHandedOut)
{
    struct Case {
        size_t w, h;
        bool fits;
    } cases[] = {
        {30, 1, true}, {31, 1, false},  // x + w = width - 1 fits; = width does not
        {1, 30, true}, {1, 31, false},  // likewise for rows
        {30, 30, true}, {200, 200, false},
    };
    for (const Case& c : cases) {
        texture_atlas_t* atlas = texture_atlas_new(32, 32, 1);
        ivec4 r = texture_atlas_get_region(atlas, c.w, c.h);
        if (c.fits) {
            ExpectRegion(r, 1, 1, (int)c.w, (int)c.h);
        } else {
            ExpectRegion(r, -1, -1, 0, 0);
            EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 1, 30}}));
            EXPECT_EQ(atlas->used, 0u);
        }
        texture_atlas_delete(atlas);
    }
}

TEST(ToolkitTextureAtlas, FullAtlasChangesNothing)
{
    texture_atlas_t* atlas = texture_atlas_new(16, 16, 1);
    int placed = 0;
    while (texture_atlas_get_region(atlas, 3, 3).x >= 0) ++placed;
    EXPECT_EQ(placed, 16);  // 14 x 14 usable: 4 x 4 blocks of 3
    const std::vector<Node> full = Skyline(atlas);
    EXPECT_EQ(atlas->used, 16u * 9u);
    ExpectRegion(texture_atlas_get_region(atlas, 3, 3), -1, -1, 0, 0);
    EXPECT_EQ(Skyline(atlas), full);
    EXPECT_EQ(atlas->used, 16u * 9u);
    // Something smaller still fits in the leftover strip.
    EXPECT_GE(texture_atlas_get_region(atlas, 2, 2).x, 1);
    texture_atlas_delete(atlas);
}

TEST(ToolkitTextureAtlas, RandomRequestsNeverOverlapOrCrossTheBorder)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> size(1, 12);
    const int W = 96, H = 80;
    texture_atlas_t* atlas = texture_atlas_new(W, H, 1);
    std::vector<int> owner(W * H, -1);
    size_t used = 0;
    for (int i = 0; i < 400; ++i) {
        const int w = size(rng), h = size(rng);
        const ivec4 r = texture_atlas_get_region(atlas, w, h);
        if (r.x < 0) continue;
        ASSERT_GE(r.x, 1);
        ASSERT_GE(r.y, 1);
        ASSERT_LE(r.x + w, W - 1);
        ASSERT_LE(r.y + h, H - 1);
        for (int y = r.y; y < r.y + h; ++y)
            for (int x = r.x; x < r.x + w; ++x) {
                ASSERT_EQ(owner[y * W + x], -1) << "overlap at " << x << "," << y;
                owner[y * W + x] = i;
            }
        used += (size_t)(w * h);
        // The skyline stays contiguous, merged, and covers columns 1..W-2.
        const std::vector<Node> nodes = Skyline(atlas);
        int next = 1;
        for (size_t k = 0; k < nodes.size(); ++k) {
            ASSERT_EQ(nodes[k].x, next);
            ASSERT_GT(nodes[k].z, 0);
            if (k) {
                ASSERT_NE(nodes[k].y, nodes[k - 1].y);
            }
            next += nodes[k].z;
        }
        ASSERT_EQ(next, W - 1);
    }
    EXPECT_EQ(atlas->used, used);
    texture_atlas_delete(atlas);
}

TEST(ToolkitTextureAtlas, SetRegionCopiesRowsWithStride)
{
    texture_atlas_t* atlas = texture_atlas_new(8, 8, 3);
    const unsigned char src[2 * 7] = {1, 2, 3, 4, 5, 6, 99,   // row 0 + one byte of padding
                                      7, 8, 9, 10, 11, 12, 99};
    texture_atlas_set_region(atlas, 1, 2, 2, 2, src, 7);
    const unsigned char* row2 = atlas->data + (2 * 8 + 1) * 3;
    const unsigned char* row3 = atlas->data + (3 * 8 + 1) * 3;
    EXPECT_EQ(std::vector<unsigned char>(row2, row2 + 7),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(std::vector<unsigned char>(row3, row3 + 7),
              (std::vector<unsigned char>{7, 8, 9, 10, 11, 12, 0}));

    // Stride 0 repeats the first row; the block may end on the last usable
    // column and row.
    texture_atlas_set_region(atlas, 5, 4, 2, 3, src, 0);
    for (int y = 4; y < 7; ++y)
        EXPECT_EQ(atlas->data[(y * 8 + 6) * 3 + 2], 6) << "row " << y;

    // An empty block needs no source.
    texture_atlas_set_region(atlas, 1, 1, 0, 0, nullptr, 0);
    texture_atlas_delete(atlas);
}

TEST(ToolkitTextureAtlas, ClearForgetsRegionsAndZeroesTheImage)
{
    texture_atlas_t* atlas = texture_atlas_new(64, 64, 1);
    texture_atlas_get_region(atlas, 10, 10);
    texture_atlas_get_region(atlas, 20, 5);
    const unsigned char ones[4] = {1, 1, 1, 1};
    texture_atlas_set_region(atlas, 1, 1, 4, 4, ones, 0);
    atlas->id = 77;  // as if uploaded: the name is kept
    texture_atlas_clear(atlas);
    EXPECT_EQ(atlas->used, 0u);
    EXPECT_EQ(Skyline(atlas), (std::vector<Node>{{1, 1, 62}}));
    EXPECT_EQ(atlas->id, 77u);
    for (size_t i = 0; i < 64 * 64; ++i) ASSERT_EQ(atlas->data[i], 0) << i;
    ExpectRegion(texture_atlas_get_region(atlas, 5, 5), 1, 1, 5, 5);
    atlas->id = 0;
    texture_atlas_delete(atlas);
}

}  // namespace
