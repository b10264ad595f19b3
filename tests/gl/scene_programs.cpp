// Every scene program built from data/shaders/ takes exactly the uniforms
// the scenes feed it: none missing (a scene's value would go nowhere), none
// extra (it would never be set). A uniform the GLSL declares but does not
// use is dropped by the compiler and counts as missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/render/assets.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/support/passrecorder.h"

namespace {

TEST(ScenePrograms, TakeExactlyTheUniformsTheScenesSet)
{
    ASSERT_TRUE(SetUpShow());
    struct Case { shaderi program; std::set<std::string> uniforms; };
    const Case cases[] = {
        {projector, {"width", "height", "time", "alpha", "texture0"}},
        {fsquad, {"width", "height", "time", "alpha", "gamma", "grid", "alphamode", "texture0"}},
        {copquad, {"width", "height", "time", "alpha", "grid", "texture0", "texture1"}},
        {vhs, {"width", "height", "time", "effu", "texture0"}},
        {eye, {"waveTime", "waveWidth", "waveHeight", "width", "height", "time", "texture0"}},
        {eye_post, {"width", "height", "time", "texture0", "texture1"}},
        {redcircle, {"width", "height", "texture0"}},
        {hex, {"width", "height", "time", "effu", "texture0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shaderss[c.program]);
        ASSERT_NE(shaders[c.program], 0u);
        std::vector<std::string> active = ActiveUniforms(shaders[c.program]);
        EXPECT_EQ(std::set<std::string>(active.begin(), active.end()), c.uniforms);
    }
}

}  // namespace
