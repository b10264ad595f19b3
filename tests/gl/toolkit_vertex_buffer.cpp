// Vertex buffers in a real GL context: lazy uploads (storage re-specified
// only when a byte size changes, sub-data otherwise, nothing when clean),
// attribute binding by name, and what the draws put on screen.
#include "toolkit/shader.h"
#include "toolkit/vertex-buffer.h"

#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// GL entry points reached through GLEW are global function pointers; the
// test puts counting forwarders in front of the buffer uploads.
struct UploadCalls {
    int gen = 0, data = 0, sub_data = 0;
};
UploadCalls calls;
// These hold the pointers as they were before SetUpTestSuite swaps in the forwarders, so each
// counted call still reaches the driver.
PFNGLGENBUFFERSPROC real_gen_buffers;
PFNGLBUFFERDATAPROC real_buffer_data;
PFNGLBUFFERSUBDATAPROC real_buffer_sub_data;

void GLAPIENTRY CountGenBuffers(GLsizei n, GLuint* names)
{
    ++calls.gen;
    real_gen_buffers(n, names);
}
void GLAPIENTRY CountBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++calls.data;
    real_buffer_data(target, size, data, usage);
}
void GLAPIENTRY CountBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                 const void* data)
{
    ++calls.sub_data;
    real_buffer_sub_data(target, offset, size, data);
}

// Nine tightly packed floats, 36 bytes. The layout has to match the format string given to
// vertex_buffer_new: 3 + 2 + 4 floats in the same order.
struct Vertex {
    float x, y, z, s, t, r, g, b, a;
};

// Positions pass straight through as clip coordinates. There is no tex_coord attribute here, which
// gives the attribute test a name that can't be found.
const char* kVertexShader =
    "#version 120\n"
    "attribute vec3 vertex;\n"
    "attribute vec4 color;\n"
    "varying vec4 c;\n"
    "void main() { c = color; gl_Position = vec4(vertex, 1.0); }\n";
const char* kFragmentShader =
    "#version 120\n"
    "varying vec4 c;\n"
    "void main() { gl_FragColor = c; }\n";

class ToolkitVertexBufferGL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CreateTestGLContext(64, 64));
        // The real pointers must be saved before the forwarders replace them; otherwise each
        // forwarder would call itself without end.
        real_gen_buffers = __glewGenBuffers;
        real_buffer_data = __glewBufferData;
        real_buffer_sub_data = __glewBufferSubData;
        __glewGenBuffers = CountGenBuffers;
        __glewBufferData = CountBufferData;
        __glewBufferSubData = CountBufferSubData;
        program = glCreateProgram();
        glAttachShader(program, shader_compile(kVertexShader, GL_VERTEX_SHADER));
        glAttachShader(program, shader_compile(kFragmentShader, GL_FRAGMENT_SHADER));
        glLinkProgram(program);
    }
    void SetUp() override
    {
        // The counters are global, so without this reset one test's uploads would add to the next
        // one's. Within a test they keep growing, and the expected values are running totals.
        calls = UploadCalls();
        vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        vertex_buffer_delete(vb);
        // The next test then starts with no current program, which the attribute test relies on
        // for its first draw.
        glUseProgram(0);
    }

    // A quad from (x0, y0) to (x1, y1) in clip space, one colour.
    void PushQuad(float x0, float y0, float x1, float y1, float r, float g, float b)
    {
        const Vertex quad[4] = {{x0, y0, 0, 0, 0, r, g, b, 1},
                                {x0, y1, 0, 0, 0, r, g, b, 1},
                                {x1, y1, 0, 0, 0, r, g, b, 1},
                                {x1, y0, 0, 0, 0, r, g, b, 1}};
        // Two triangles sharing the diagonal from corner 0 to corner 2. The indices count from
        // this quad's own first corner, whatever the buffer already holds. Each call adds one
        // item, the unit that the item draw and erase take by number.
        const GLuint indices[6] = {0, 1, 2, 0, 2, 3};
        vertex_buffer_push_back(vb, quad, 4, indices, 6);
    }

    // Reads back what GL really stores, for comparison with Bytes(), the client-side copy. It
    // leaves the target unbound, so a binding made earlier does not survive the call.
    static std::vector<unsigned char> BufferContents(GLenum target, GLuint id)
    {
        GLint size = 0;
        glBindBuffer(target, id);
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        std::vector<unsigned char> bytes((size_t)size);
        if (size) glGetBufferSubData(target, 0, size, bytes.data());
        glBindBuffer(target, 0);
        return bytes;
    }

    static std::vector<unsigned char> Bytes(const vector_t* v)
    {
        const unsigned char* p = (const unsigned char*)v->items;
        return std::vector<unsigned char>(p, p + v->size * v->item_size);
    }

    static GLuint program;
    vertex_buffer_t* vb = nullptr;
};
GLuint ToolkitVertexBufferGL::program = 0;

TEST_F(ToolkitVertexBufferGL, UploadsOnlyWhatChanged)
{
    PushQuad(-1, -1, 0, 0, 1, 0, 0);
    EXPECT_EQ(vb->vertices_id, 0u);  // nothing in GL before the first draw

    vertex_buffer_render(vb, GL_TRIANGLES);
    // One call for the vertex buffer and one for the index buffer, each followed by one full
    // specification of its storage.
    EXPECT_EQ(calls.gen, 2);
    EXPECT_EQ(calls.data, 2);
    EXPECT_EQ(calls.sub_data, 0);
    EXPECT_EQ(vb->state, 0);
    EXPECT_EQ(vb->GPU_vsize, 4u * 36u);
    EXPECT_EQ(vb->GPU_isize, 6u * 4u);
    EXPECT_EQ(BufferContents(GL_ARRAY_BUFFER, vb->vertices_id), Bytes(vb->vertices));
    EXPECT_EQ(BufferContents(GL_ELEMENT_ARRAY_BUFFER, vb->indices_id), Bytes(vb->indices));

    vertex_buffer_render(vb, GL_TRIANGLES);  // clean: no upload
    EXPECT_EQ(calls.data + calls.sub_data, 2);

    // Same byte sizes after a clear and refill: overwritten in place.
    const GLuint vertices_id = vb->vertices_id;
    vertex_buffer_clear(vb);
    PushQuad(0, 0, 1, 1, 0, 1, 0);
    vertex_buffer_render(vb, GL_TRIANGLES);
    EXPECT_EQ(calls.data, 2);
    EXPECT_EQ(calls.sub_data, 2);
    EXPECT_EQ(vb->vertices_id, vertices_id);
    EXPECT_EQ(calls.gen, 2);
    EXPECT_EQ(BufferContents(GL_ARRAY_BUFFER, vb->vertices_id), Bytes(vb->vertices));

    // A different size: the storage is specified anew.
    PushQuad(-1, 0, 0, 1, 0, 0, 1);
    vertex_buffer_render(vb, GL_TRIANGLES);
    // Both arrays doubled, to 8 * 36 = 288 and 12 * 4 = 48 bytes, so both are specified again and
    // the total goes from 2 to 4.
    EXPECT_EQ(calls.data, 4);
    EXPECT_EQ(calls.sub_data, 2);
    EXPECT_EQ(vb->GPU_vsize, 8u * 36u);
    EXPECT_EQ(BufferContents(GL_ELEMENT_ARRAY_BUFFER, vb->indices_id), Bytes(vb->indices));

    // Only the vertex count changes: one of each kind.
    const Vertex extra[1] = {};
    // Nine vertices make 324 bytes, a new size, while the indices stay at 48. The indices are
    // still rewritten through sub-data although they did not change, because an upload covers both
    // arrays.
    vertex_buffer_push_back_vertices(vb, extra, 1);
    vertex_buffer_render(vb, GL_TRIANGLES);
    EXPECT_EQ(calls.data, 5);
    EXPECT_EQ(calls.sub_data, 3);

    // A frozen buffer skips the upload.
    vb->state = 2;
    vertex_buffer_upload(vb);
    EXPECT_EQ(calls.data + calls.sub_data, 8);
}

TEST_F(ToolkitVertexBufferGL, AttributesBindByNameInTheCurrentProgram)
{
    PushQuad(-1, -1, 1, 1, 1, 1, 1);
    vertex_buffer_render(vb, GL_TRIANGLES);  // no program current
    // (GLuint)-1 marks an attribute with no location yet. The entries follow the format string: 0
    // is vertex, 1 is tex_coord, 2 is color.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vb->attributes[i]->index, (GLuint)-1) << i;

    glUseProgram(program);
    vertex_buffer_render(vb, GL_TRIANGLES);
    EXPECT_EQ(vb->attributes[0]->index, (GLuint)glGetAttribLocation(program, "vertex"));
    EXPECT_EQ(vb->attributes[2]->index, (GLuint)glGetAttribLocation(program, "color"));
    EXPECT_EQ(vb->attributes[1]->index, (GLuint)-1);  // the program has no tex_coord
    const TestPixel p = ReadTestPixel(32, 32);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
}

TEST_F(ToolkitVertexBufferGL, DrawsEverythingOrOneItem)
{
    glUseProgram(program);
    PushQuad(-1, -1, 0, 0, 1, 0, 0);  // bottom-left, red
    PushQuad(0, 0, 1, 1, 0, 1, 0);    // top-right, green
    vertex_buffer_render(vb, GL_TRIANGLES);
    // The 64-pixel viewport maps clip -1..0 to pixels 0..32 and 0..1 to 32..64, so 16 and 48 are
    // the centres of the two quads.
    EXPECT_EQ(ReadTestPixel(16, 16).r, 255);
    EXPECT_EQ(ReadTestPixel(48, 48).g, 255);

    glClear(GL_COLOR_BUFFER_BIT);
    vertex_buffer_render_setup(vb, GL_TRIANGLES);
    EXPECT_EQ(vb->mode, (GLenum)GL_TRIANGLES);
    vertex_buffer_render_item(vb, 1);
    vertex_buffer_render_finish(vb);
    EXPECT_EQ(ReadTestPixel(16, 16).r, 0);
    EXPECT_EQ(ReadTestPixel(48, 48).g, 255);

    // After erasing the first item the second still draws where it was.
    glClear(GL_COLOR_BUFFER_BIT);
    // Four vertices remain, so the second quad's indices must be moved down from 4..7 to 0..3 for
    // it to draw in place.
    vertex_buffer_erase(vb, 0);
    vertex_buffer_render(vb, GL_TRIANGLES);
    EXPECT_EQ(ReadTestPixel(16, 16).r, 0);
    EXPECT_EQ(ReadTestPixel(48, 48).g, 255);
    // Starts at -1 so that a query that wrote nothing could not pass for an unbound buffer.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(ToolkitVertexBufferGL, WithoutIndicesDrawsArraysFromVertexZero)
{
    glUseProgram(program);
    const Vertex triangle[3] = {{-1, -1, 0, 0, 0, 0, 0, 1, 1},
                                {1, -1, 0, 0, 0, 0, 0, 1, 1},
                                {-1, 1, 0, 0, 0, 0, 0, 1, 1}};
    vertex_buffer_push_back_vertices(vb, triangle, 3);
    vertex_buffer_render(vb, GL_TRIANGLES);
    // The slanted edge runs from bottom right to top left, where x + y = 0. Pixel 8 lies near
    // -0.73 on both axes, inside the triangle; pixel 56 lies near 0.77, outside.
    EXPECT_EQ(ReadTestPixel(8, 8).b, 255);
    EXPECT_EQ(ReadTestPixel(56, 56).b, 0);

    vertex_buffer_clear(vb);
    glClear(GL_COLOR_BUFFER_BIT);
    vertex_buffer_render(vb, GL_TRIANGLES);  // empty: draws nothing
    EXPECT_EQ(ReadTestPixel(8, 8).b, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
