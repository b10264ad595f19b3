// The logo scene with the production's model and program: its step clock,
// the copies it draws and where they land, the effect flag of its hex pass,
// and the state it leaves. Copies are counted with a primitives-generated
// query; their geometry is captured in feedback mode, where nothing is drawn
// and every vertex comes back in window coordinates.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glu.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/models/models.h"
#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "tests/fixtures/scene_testing.h"

namespace {

const float SCENE_START = 300000.0f;

struct Box {
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    void add(double x, double y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

int ModelTriangles(const aiNode* node)
{
    int count = 0;
    for (unsigned i = 0; i < node->mNumMeshes; i++) count += zandothree->mMeshes[node->mMeshes[i]]->mNumFaces;
    for (unsigned c = 0; c < node->mNumChildren; c++) count += ModelTriangles(node->mChildren[c]);
    return count;
}

// Where the scene's documented transform puts the model's vertices on the
// screen: translate (0, y, z), tilt about (-1, 0, 0), then every node level
// of the imported tree with its own transform times the copy's scale.
void ExpectedBox(const aiNode* node, float scale, Box* box)
{
    aiMatrix4x4 scaling;
    aiMatrix4x4::Scaling(aiVector3D(scale, scale, scale), scaling);
    aiMatrix4x4 m = node->mTransformation * scaling;
    m.Transpose();
    glPushMatrix();
    glMultMatrixf(&m.a1);
    double modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (unsigned i = 0; i < node->mNumMeshes; i++) {
        const aiMesh* mesh = zandothree->mMeshes[node->mMeshes[i]];
        for (unsigned v = 0; v < mesh->mNumVertices; v++) {
            const aiVector3D& p = mesh->mVertices[v];
            double x, y, z;
            gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
            box->add(x, y);
        }
    }
    for (unsigned c = 0; c < node->mNumChildren; c++) ExpectedBox(node->mChildren[c], scale, box);
    glPopMatrix();
}

Box ExpectedCopy(float y, float z, float tilt, float scale)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.0f, y, z);
    if (tilt != 0.0f) glRotatef(tilt, -1.0f, 0.0f, 0.0f);
    Box box;
    ExpectedBox(zandothree->mRootNode, scale, &box);
    glPopMatrix();
    return box;
}

struct LogoSceneTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SetUpShow());
        triangles = ModelTriangles(zandothree->mRootNode);
    }
    void SetUp() override
    {
        stepmillis = startti = startti2 = pantime = 0.0f;
        scene_start_millis = SCENE_START;
        AsThePostPassLeftIt();
    }
    // One call at scene time m; returns the primitives it generated.
    static int Call(float m)
    {
        millis = SCENE_START + m;
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        ZandoThreeScene();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint generated = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &generated);
        glDeleteQueries(1, &query);
        return (int)generated;
    }
    // One call at scene time m in feedback mode: the window box of each
    // triangle the model's copies sent, triangle by triangle.
    static std::vector<Box> CallInFeedback(float m)
    {
        millis = SCENE_START + m;
        std::vector<float> buffer(1 << 20);
        glFeedbackBuffer((GLsizei)buffer.size(), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        ZandoThreeScene();
        int used = glRenderMode(GL_RENDER);
        std::vector<Box> polygons;
        for (int i = 0; i < used;) {
            int token = (int)buffer[i++];
            if (token == GL_POLYGON_TOKEN) {
                int n = (int)buffer[i++];
                Box box;
                for (int k = 0; k < n; k++, i += 3) box.add(buffer[i], buffer[i + 1]);
                polygons.push_back(box);
            } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                       token == GL_COPY_PIXEL_TOKEN) {
                i += 3;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                i += 6;
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                i += 1;
            }
        }
        return polygons;
    }
    static int triangles;
};
int LogoSceneTest::triangles = 0;

// The fly-in distance at scene time m with the step clock at s, as the scene
// computes it.
float Zoom(float m, float s)
{
    return (float)(atan(0.005 * m) * (m - s) * 0.05 - 300.0);
}

// The first frame whose distance passes the front limit, at 1 ms resolution.
float FirstStep()
{
    float m = 3000.0f;
    while (Zoom(m, 0.0f) <= -0.5f) m += 1.0f;
    return m;
}

// The fly-in and its first step: two copies, no step clock and no effect
// until the distance passes the front limit; in that frame the step clock,
// startti, the third copy and the effect all start.
TEST_F(LogoSceneTest, FliesInWithTwoCopiesAndStepsAtTheFrontLimit)
{
    const float first = FirstStep();
    ASSERT_NEAR(first, 3950.0f, 60.0f);
    struct Case {
        float m;
        int copies;
        float stepmillis, startti, effu;
    };
    const Case cases[] = {
        {0.0f, 2, 0.0f, 0.0f, 0.0f},
        {2000.0f, 2, 0.0f, 0.0f, 0.0f},
        {first - 1.0f, 2, 0.0f, 0.0f, 0.0f},
        {first, 3, 290.0f, first, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene time " << c.m);
        SetUp();
        int generated = Call(c.m);
        EXPECT_EQ(generated / triangles, c.copies);
        EXPECT_FLOAT_EQ(stepmillis, c.stepmillis);
        EXPECT_FLOAT_EQ(startti, c.startti);
        EXPECT_FLOAT_EQ(UniformValue(shaders[hex], "effu"), c.effu);
        EXPECT_FLOAT_EQ(UniformValue(shaders[hex], "time"), c.m / 100.0f);
    }
    // At the start fb is cleared once, to the post pass's (0, 0, 0, 0): far
    // away the logo leaves the corner as that clear left it.
    SetUp();
    Call(0.0f);
    EXPECT_EQ(TargetPixel(fb, 2, 2).a, 0);
    // Once the step clock runs, fb is cleared again, to opaque black.
    SetUp();
    stepmillis = 10000.0f;
    Call(0.0f);
    EXPECT_EQ(TargetPixel(fb, 2, 2).a, 255);
}

// Where the copies land, captured in feedback mode far away (at scene time
// 0 the distance is 300 whatever the step clock): the tilt grows with the
// step clock, the middle copy's scale is 0.0001 x stepmillis + 2 but never
// above 4, the extra copy 0.5 smaller and the third 6 minus it; each copy's
// scale applies again at every level of the model's node tree.
TEST_F(LogoSceneTest, CopiesAreScaledAndTiltedByTheStepClock)
{
    const float steps[] = {0.0f, 10000.0f, 20000.0f, 30000.0f};
    for (float s : steps) {
        SCOPED_TRACE(testing::Message() << "stepmillis " << s);
        SetUp();
        stepmillis = s;
        startti = 1.0f;  // the extra copy is drawn
        std::vector<Box> polygons = CallInFeedback(0.0f);
        ASSERT_GE((int)polygons.size(), 3 * triangles);

        float middle = std::min(4.0f, 0.0001f * s + 2.0f);
        const float scales[3] = {middle - 0.5f, middle, 6.0f - middle};
        for (int copy = 0; copy < 3; copy++) {
            Box drawn;
            for (int t = copy * triangles; t < (copy + 1) * triangles; t++) {
                drawn.add(polygons[t].x0, polygons[t].y0);
                drawn.add(polygons[t].x1, polygons[t].y1);
            }
            Box expected = ExpectedCopy(-7.5f, -300.0f, 0.0026f * s, scales[copy]);
            EXPECT_NEAR(drawn.x0, expected.x0, 0.05) << "copy " << copy;
            EXPECT_NEAR(drawn.x1, expected.x1, 0.05) << "copy " << copy;
            EXPECT_NEAR(drawn.y0, expected.y0, 0.05) << "copy " << copy;
            EXPECT_NEAR(drawn.y1, expected.y1, 0.05) << "copy " << copy;
        }
        EXPECT_FLOAT_EQ(pantime, 0.0f);  // at scene time 0 the pan has nothing to measure
    }
}

// The pan starts once the step clock exceeds 18000 and measures scene time
// from that frame; before, pantime stays 0.
TEST_F(LogoSceneTest, PanTimeStaysZeroUntilTheStepClockPasses18000)
{
    struct Case {
        float stepmillis, m, startti2_before, startti2, pantime;
    };
    // Scene time 1000 ms after the step clock: far from the front limit, so
    // the call takes no step.
    const Case cases[] = {
        {17710.0f, 18710.0f, 0.0f, 0.0f, 0.0f},
        {18000.0f, 19000.0f, 0.0f, 0.0f, 0.0f},
        {18290.0f, 19290.0f, 0.0f, 19290.0f, 0.0f},
        {18290.0f, 20290.0f, 19290.0f, 19290.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stepmillis " << c.stepmillis << ", scene time " << c.m);
        SetUp();
        stepmillis = c.stepmillis;
        startti2 = c.startti2_before;
        Call(c.m);
        EXPECT_FLOAT_EQ(stepmillis, c.stepmillis);
        EXPECT_FLOAT_EQ(startti2, c.startti2);
        EXPECT_FLOAT_EQ(pantime, c.pantime);
    }
}

// The logo and the scene agree on its size: where the middle and the third
// copy meet (scale 3, step clock 10000), at the far end of a pulse, the logo
// is drawn where its geometry says, about half the frame high, centred
// across, with the camera's line of sight through it.
TEST_F(LogoSceneTest, TheLogoFillsTheFrameWhereTheCopiesMeet)
{
    const float s = 10000.0f;
    float m = s + 3000.0f;
    while (Zoom(m, s) < -23.0f) m += 1.0f;
    stepmillis = s;
    Call(m);
    ASSERT_FLOAT_EQ(stepmillis, s);  // no step in this frame

    std::vector<unsigned char> image = TargetPixels(fb);
    Box drawn;
    for (int y = 0; y < 360; y++)
        for (int x = 0; x < 640; x++) {
            const unsigned char* p = &image[((size_t)y * 640 + x) * 4];
            if (std::max(p[0], std::max(p[1], p[2])) > 16) drawn.add(x, y);
        }
    Box expected = ExpectedCopy(-7.5f, Zoom(m, s), 0.0026f * s, 3.0f);
    EXPECT_NEAR(drawn.x0, expected.x0, 2.0);
    EXPECT_NEAR(drawn.x1, expected.x1, 2.0);
    EXPECT_NEAR(drawn.y0, expected.y0, 2.0);
    EXPECT_NEAR(drawn.y1, expected.y1, 2.0);

    double height = drawn.y1 - drawn.y0 + 1;
    EXPECT_GT(height, 0.35 * 360);
    EXPECT_LT(height, 0.6 * 360);
    EXPECT_NEAR(drawn.x0 + drawn.x1, 639.0, 3.0);
    EXPECT_LT(drawn.y0, 180.0);
    EXPECT_GT(drawn.y1, 180.0);
    EXPECT_GT(drawn.x0, 0.0);
    EXPECT_LT(drawn.x1, 639.0);
}

// What the scene leaves for the post pass and the next frame.
TEST_F(LogoSceneTest, LeavesTheHexPassAndTheLightingOn)
{
    const float m = 5000.0f;
    Call(m);
    SceneState s = ReadSceneState();
    EXPECT_EQ(s.framebuffer, (GLint)fake_framebuffer);
    EXPECT_EQ(s.program, (GLint)shaders[hex]);
    EXPECT_EQ(s.unit0, (GLint)fb_tex);
    EXPECT_FALSE(s.blend);
    EXPECT_EQ(s.blend_src, GL_SRC_COLOR);
    EXPECT_EQ(s.blend_dst, GL_ONE_MINUS_SRC_COLOR);
    for (int i = 0; i < 3; i++) EXPECT_EQ(s.clear[i], 0.0f);
    EXPECT_EQ(s.clear[3], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    GLint depth_func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    EXPECT_EQ(depth_func, GL_LEQUAL);
    EXPECT_FLOAT_EQ(UniformValue(shaders[hex], "width"), 640.0f);
    EXPECT_FLOAT_EQ(UniformValue(shaders[hex], "height"), 360.0f);
    EXPECT_EQ(SamplerValue(shaders[hex], "texture0"), 0);

    // Light 1 was placed under the screen-quad matrix the post pass left:
    // GL keeps its position in eye coordinates.
    float position[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_NEAR(position[0], sin(0.02 * m) - 1.2, 1e-5);
    EXPECT_NEAR(position[1], cos(0.02 * m) - 1.0, 1e-5);
    EXPECT_NEAR(position[2], 15.0 * cos(0.01 * m) - 1.0, 1e-4);
    EXPECT_FLOAT_EQ(position[3], 1.0f);
}

}  // namespace
