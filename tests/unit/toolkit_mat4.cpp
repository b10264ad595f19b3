// mat4 helpers against GLM (column-major, column vectors) on a table of
// random inputs, plus the fixed cases the console and post pass rely on.
#include "toolkit/mat4.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <random>

namespace {

::testing::AssertionResult SameMatrix(const mat4& m, const glm::mat4& g)
{
    // Both sides are compared by flat index, so this checks the storage order as well as the
    // values.
    const float* expected = glm::value_ptr(g);
    for (int i = 0; i < 16; ++i) {
        // The tolerance is relative with a floor: an expected 500 allows a difference of 0.1,
        // while an expected 0 or 0.5 allows 2e-4.
        const float tolerance = 2e-4f * std::max(1.0f, std::fabs(expected[i]));
        // Written as a negated <= so that a NaN fails: each comparison with NaN is false, and a
        // plain > would let it through.
        if (!(std::fabs(m.data[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << " (m" << i / 4 << i % 4 << "): " << m.data[i]
                   << " vs " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

// make_mat4 takes the 16 floats in order without transposing, which is right as long as mat4 is
// stored column by column like GLM.
glm::mat4 ToGlm(const mat4& m) { return glm::make_mat4(m.data); }

// The test reads a[] as left, right, bottom, top, near and far, and reuses a[0], a[2] and a[4] as
// the vector to translate and scale by.
struct Inputs {
    float a[6];
    float angle, x, y, z;
    mat4 m, n;
};

// Ranges kept away from degenerate projections.
std::vector<Inputs> RandomTable()
{
    // The seed is fixed, so a failing row comes back on the next run. The draws share one
    // generator: adding or moving one changes the values of all that follow.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> any(-100.f, 100.f), pos(0.1f, 50.f), unit(-1.f, 1.f),
        deg(-720.f, 720.f);
    std::vector<Inputs> table(64);
    for (Inputs& in : table) {
        in.a[0] = any(rng);
        // The upper bound is the lower one plus at least 0.1, so the two never meet. Equal bounds
        // would trip the projection's assertion. Near is drawn from the positive range too, as a
        // frustum needs.
        in.a[1] = in.a[0] + pos(rng);
        in.a[2] = any(rng);
        in.a[3] = in.a[2] + pos(rng);
        in.a[4] = pos(rng);
        in.a[5] = in.a[4] + pos(rng);
        in.angle = deg(rng);
        in.x = unit(rng);
        in.y = unit(rng);
        in.z = unit(rng) + 0.1f;
        for (float& f : in.m.data) f = any(rng);
        for (float& f : in.n.data) f = unit(rng);
    }
    return table;
}

TEST(ToolkitMat4, MatchesGlmOnRandomInputs)
{
    for (const Inputs& in : RandomTable()) {
        const float l = in.a[0], r = in.a[1], b = in.a[2], t = in.a[3], n = in.a[4], f = in.a[5];
        mat4 m;
        mat4_set_orthographic(&m, l, r, b, t, n, f);
        EXPECT_TRUE(SameMatrix(m, glm::ortho(l, r, b, t, n, f))) << "ortho";
        mat4_set_frustum(&m, l, r, b, t, n, f);
        EXPECT_TRUE(SameMatrix(m, glm::frustum(l, r, b, t, n, f))) << "frustum";
        // The angle's size is mapped to a field of view from 10 to 160 degrees, short of 180 where
        // the tangent breaks down: 360 gives 10 + 0.5 * 150 = 85. The aspect runs from 0.01 to 5.
        const float fovy = 10.f + std::fabs(in.angle) / 720.f * 150.f, aspect = in.a[4] / 10.f;
        mat4_set_perspective(&m, fovy, aspect, n, f);
        EXPECT_TRUE(SameMatrix(m, glm::perspective(glm::radians(fovy), aspect, n, f)))
            << "perspective " << fovy << " " << aspect;

        const glm::vec3 axis(in.x, in.y, in.z), v(in.a[0], in.a[2], in.a[4]);
        // GLM wants radians and gets a unit axis here; the toolkit is given degrees and the raw
        // axis, so its own normalising is tested as well.
        const glm::mat4 rotation = glm::rotate(glm::mat4(1.f), glm::radians(in.angle),
                                               glm::normalize(axis));
        mat4_set_rotation(&m, in.angle, in.x, in.y, in.z);
        EXPECT_TRUE(SameMatrix(m, rotation)) << "rotation";
        mat4_set_translation(&m, v.x, v.y, v.z);
        EXPECT_TRUE(SameMatrix(m, glm::translate(glm::mat4(1.f), v))) << "translation";
        mat4_set_scaling(&m, v.x, v.y, v.z);
        EXPECT_TRUE(SameMatrix(m, glm::scale(glm::mat4(1.f), v))) << "scaling";

        // In place: the new transform is applied after the old one.
        m = in.m;
        // With column vectors the right-hand factor acts first, so "applied after" means the new
        // matrix stands on the left: n * m, stored back in m. GLM's own rotate, translate and
        // scale multiply on the right, which is why the expected values below are spelled out as
        // products.
        mat4_multiply(&m, &in.n);
        EXPECT_TRUE(SameMatrix(m, ToGlm(in.n) * ToGlm(in.m))) << "multiply";
        m = in.m;
        mat4_rotate(&m, in.angle, in.x, in.y, in.z);
        EXPECT_TRUE(SameMatrix(m, rotation * ToGlm(in.m))) << "rotate";
        m = in.m;
        mat4_translate(&m, v.x, v.y, v.z);
        EXPECT_TRUE(SameMatrix(m, glm::translate(glm::mat4(1.f), v) * ToGlm(in.m)))
            << "translate";
        m = in.m;
        mat4_scale(&m, v.x, v.y, v.z);
        EXPECT_TRUE(SameMatrix(m, glm::scale(glm::mat4(1.f), v) * ToGlm(in.m))) << "scale";
    }
}

TEST(ToolkitMat4, PixelOrthographicProjection)
{
    mat4 m;
    mat4_set_orthographic(&m, 0, 640, 0, 360, -1, 1);
    const glm::mat4 g = ToGlm(m);
    // x runs from 0 to 640 onto -1 to 1: 2 * 640 / 640 - 1 = 1. With near -1 and far 1, z only
    // changes sign, so 0.5 becomes -0.5.
    const glm::vec4 low = g * glm::vec4(0, 0, 0, 1), high = g * glm::vec4(640, 360, 0.5f, 1);
    EXPECT_FLOAT_EQ(low.x, -1);
    EXPECT_FLOAT_EQ(low.y, -1);
    EXPECT_FLOAT_EQ(high.x, 1);
    EXPECT_FLOAT_EQ(high.y, 1);
    EXPECT_FLOAT_EQ(high.z, -0.5f);
    EXPECT_EQ(m.m22, -1);
    EXPECT_EQ(m.m32, 0);
}

TEST(ToolkitMat4, FixedCases)
{
    mat4 m;
    mat4_set_identity(&m);
    mat4_translate(&m, 1, 2, 3);
    EXPECT_EQ(m.m30, 1);
    EXPECT_EQ(m.m31, 2);
    EXPECT_EQ(m.m32, 3);
    EXPECT_EQ(m.data[12], 1);  // storage order: mIJ is data[4I + J]

    // A quarter turn about z takes the x axis to y, so the first column is (0, 1, 0) and the
    // second (-1, 0, 0).
    mat4_set_rotation(&m, 90, 0, 0, 2);  // the axis is normalised
    EXPECT_NEAR(m.m01, 1, 1e-6);
    EXPECT_NEAR(m.m10, -1, 1e-6);
    EXPECT_EQ(m.m22, 1);

    mat4 p, f;
    // The tangent of half of 90 degrees is 1, so at near distance 1 the view reaches from -1 to 1
    // both ways, the same frustum as the one below.
    mat4_set_perspective(&p, 90, 1, 1, 10);
    mat4_set_frustum(&f, -1, 1, -1, 1, 1, 10);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.data[i], f.data[i], 1e-6) << i;

    // A zero axis turns about nothing: identity, not non-numbers.
    mat4 identity;
    mat4_set_identity(&identity);
    // Dividing by the axis's zero length would give NaN, which compares equal to nothing and would
    // fail each check below.
    mat4_set_rotation(&m, 45, 0, 0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.data[i], identity.data[i]) << i;

    mat4_set_zero(&m);
    for (float v : m.data) EXPECT_EQ(v, 0);
    mat4* heap = mat4_new();
    mat4_set_scaling(heap, 2, 3, 4);
    EXPECT_EQ(heap->m11, 3);
    // The matrix from mat4_new belongs to the caller and is released with plain free.
    free(heap);
}

}  // namespace
