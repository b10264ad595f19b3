// Scene 3: the video. Playback starts on the scene's first frame and runs on
// its own clock from then on; every frame draws the current picture into
// fake_framebuffer, under the console that the post pass lays over it.
#include <GL/glew.h>

#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/frame.h"
#include "engine/video/yuvframe.h"

int video_started = 0;   // 1 once playback has been started; never reset

void VedodeScene()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    if (video_started == 0) {
        myVideoFrame->play();
        video_started = 1;
    }
    myVideoFrame->render();
}
