// Vertex attribute parsing, the buffer layout, and the CPU side of vertex
// buffer items (no GL needed until the first upload).
#include "toolkit/vertex-buffer.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace {

// `pointer` holds a byte offset into the vertex, the form glVertexAttribPointer takes while a
// buffer is bound. It is converted to a number and must not be dereferenced.
size_t Offset(const vertex_attribute_t* a) { return (size_t)(uintptr_t)a->pointer; }

TEST(ToolkitVertexBuffer, ConsoleFormatLayout)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    ASSERT_NE(vb, nullptr);
    EXPECT_STREQ(vertex_buffer_format(vb), "vertex:3f,tex_coord:2f,color:4f");
    const char* names[] = {"vertex", "tex_coord", "color"};
    const GLint sizes[] = {3, 2, 4};
    // Running sums of the attribute sizes: 3 floats take 12 bytes, 2 more end at 20, and 4 more
    // end at 36, which is the stride all three attributes share.
    const size_t offsets[] = {0, 12, 20};
    for (int i = 0; i < 3; ++i) {
        const vertex_attribute_t* a = vb->attributes[i];
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->name, names[i]);
        EXPECT_EQ(a->size, sizes[i]);
        EXPECT_EQ(a->type, (GLenum)GL_FLOAT);
        EXPECT_EQ(a->normalized, GL_FALSE);
        EXPECT_EQ(Offset(a), offsets[i]);
        EXPECT_EQ(a->stride, 36);
        // The parameterless value -1 stored in an unsigned field, so it has to be compared after
        // the same conversion.
        EXPECT_EQ(a->index, (GLuint)-1);
    }
    // The slot after the last attribute is null, which marks where the list ends.
    EXPECT_EQ(vb->attributes[3], nullptr);
    EXPECT_EQ(vb->vertices->item_size, 36u);
    EXPECT_EQ(vb->indices->item_size, 4u);
    // An item record is an ivec4, four 4-byte integers: first vertex, vertex count, first index
    // and index count.
    EXPECT_EQ(vb->items->item_size, 16u);
    EXPECT_EQ(vb->state, 1);
    EXPECT_EQ(vb->mode, (GLenum)GL_TRIANGLES);
    EXPECT_EQ(vb->vertices_id, 0u);
    EXPECT_EQ(vertex_buffer_size(vb), 0u);
    vertex_buffer_delete(vb);
}

// One description and the fields expected from parsing it alone.
struct ParseCase {
    const char* description;
    GLint size;
    GLenum type;
    GLboolean normalized;
};

TEST(ToolkitVertexBuffer, AttributeDescriptions)
{
    const ParseCase cases[] = {
        {"color:4Bn", 4, GL_UNSIGNED_BYTE, GL_TRUE},
        {"a:1b", 1, GL_BYTE, GL_FALSE},
        {"a:2s", 2, GL_SHORT, GL_FALSE},
        {"a:2Sn", 2, GL_UNSIGNED_SHORT, GL_TRUE},
        {"a:3i", 3, GL_INT, GL_FALSE},
        {"a:3Ixyz", 3, GL_UNSIGNED_INT, GL_FALSE},  // trailing text ignored
        {"a:4q", 4, 0, GL_FALSE},                   // unknown letter: type 0
    };
    for (const ParseCase& c : cases) {
        vertex_attribute_t* a = vertex_attribute_parse(c.description);
        ASSERT_NE(a, nullptr) << c.description;
        EXPECT_EQ(a->size, c.size) << c.description;
        EXPECT_EQ(a->type, c.type) << c.description;
        EXPECT_EQ(a->normalized, c.normalized) << c.description;
        // A description parsed alone has no place in a vertex yet. Stride and offset come out
        // non-zero only when vertex_buffer_new lays out the whole format.
        EXPECT_EQ(a->stride, 0);
        EXPECT_EQ(a->pointer, nullptr);
        vertex_attribute_delete(a);
    }
}

TEST(ToolkitVertexBuffer, FormatEdgeLayouts)
{
    vertex_buffer_t* vb = vertex_buffer_new("color:4Bn");
    EXPECT_EQ(vb->attributes[0]->stride, 4);
    EXPECT_EQ(vb->attributes[0]->normalized, GL_TRUE);
    vertex_buffer_delete(vb);

    // An unknown type contributes no bytes.
    vb = vertex_buffer_new("a:2f,b:3x,c:1f");
    // `a` fills bytes 0 to 7 and `b` adds 0, so `b` and `c` share offset 8. The stride is 8 + 0 +
    // 4 = 12.
    EXPECT_EQ(Offset(vb->attributes[1]), 8u);
    EXPECT_EQ(Offset(vb->attributes[2]), 8u);
    EXPECT_EQ(vb->attributes[0]->stride, 12);
    vertex_buffer_delete(vb);

    // Only the first 16 descriptions are read.
    std::string format;
    // Builds "a0:1f,a1:1f,...,a17:1f", two descriptions more than are read.
    for (int i = 0; i < 18; ++i) format += (i ? ",a" : "a") + std::to_string(i) + ":1f";
    vb = vertex_buffer_new(format.c_str());
    ASSERT_NE(vb, nullptr);
    EXPECT_STREQ(vb->attributes[15]->name, "a15");
    // 16 floats of 4 bytes make 64, and the last one starts at 60. The two extra descriptions must
    // not add to the stride.
    EXPECT_EQ(vb->attributes[15]->stride, 64);
    EXPECT_EQ(Offset(vb->attributes[15]), 60u);
    vertex_buffer_delete(vb);
}

// A format that must be refused and the exact text expected on stderr.
struct MessageCase {
    const char* format;
    const char* message;
};

TEST(ToolkitVertexBuffer, UnreadableDescriptionsAreReportedAndRefused)
{
    // One bad description refuses the whole format, even after a good one. A trailing comma counts
    // as one more, empty description, and a size of 0 is reported as not understood rather than as
    // missing.
    const MessageCase cases[] = {
        {"vertex3f", "Vertex attribute format not understood ('vertex3f')\n"},
        {"vertex:", "No size specified for 'vertex' attribute\n"},
        {"vertex:3", "No format specified for 'vertex' attribute\n"},
        {"vertex:0f", "Vertex attribute format not understood ('vertex:0f')\n"},
        {"vertex:3f,", "Vertex attribute format not understood ('')\n"},
        {"vertex:3f,color", "Vertex attribute format not understood ('color')\n"},
    };
    for (const MessageCase& c : cases) {
        // Capturing has to start before the call. The comparison is with the whole output, so a
        // second message would fail the test too.
        testing::internal::CaptureStderr();
        vertex_buffer_t* vb = vertex_buffer_new(c.format);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.format;
        EXPECT_EQ(vb, nullptr) << c.format;
    }
}

// Nine floats, 36 bytes, in the order of the format "vertex:3f,tex_coord:2f,color:4f". Buffers
// read or filled through this type must use that format.
struct Vertex {
    float x, y, z, s, t, r, g, b, a;
};

// Only x is set; it serves as a label that shows where a vertex ended up.
Vertex V(float x) { return Vertex{x, 0, 0, 0, 0, 0, 0, 0, 0}; }

std::vector<GLuint> Indices(const vertex_buffer_t* vb)
{
    const GLuint* p = (const GLuint*)vb->indices->items;
    return std::vector<GLuint>(p, p + vb->indices->size);
}

// Reads the raw vertex storage as Vertex, so the item size must be 36 bytes.
std::vector<float> VertexXs(const vertex_buffer_t* vb)
{
    std::vector<float> xs;
    const Vertex* p = (const Vertex*)vb->vertices->items;
    for (size_t i = 0; i < vb->vertices->size; ++i) xs.push_back(p[i].x);
    return xs;
}

ivec4 Item(const vertex_buffer_t* vb, size_t i) { return *(const ivec4*)vector_get(vb->items, i); }

// Two triangles sharing the edge 0-2. The numbers are local to the quad, and the buffer adds the
// item's first vertex to them.
const GLuint kQuad[] = {0, 1, 2, 0, 2, 3};

TEST(ToolkitVertexBuffer, ItemIndicesAreOffsetToTheBufferNumbering)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    const Vertex quad[4] = {V(0), V(1), V(2), V(3)};
    vertex_buffer_push_back(vb, quad, 4, kQuad, 6);
    vertex_buffer_push_back(vb, quad, 4, kQuad, 6);
    // The return value is the position of the new item, the third, counted from 0.
    EXPECT_EQ(vertex_buffer_push_back(vb, quad, 4, kQuad, 6), 2u);
    // Each quad's indices are raised by the vertices stored before it: 0, 4 and 8.
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8,
                                                10, 11}));
    const ivec4 third = Item(vb, 2);
    EXPECT_EQ(third.vstart, 8);
    EXPECT_EQ(third.vcount, 4);
    EXPECT_EQ(third.istart, 12);
    EXPECT_EQ(third.icount, 6);
    EXPECT_EQ(vb->state, 1);

    // Inserting at item position 0 places only the record; the data goes to
    // the ends of the arrays.
    const Vertex tri[3] = {V(10), V(11), V(12)};
    const GLuint tri_indices[] = {0, 1, 2};
    EXPECT_EQ(vertex_buffer_insert(vb, 0, tri, 3, tri_indices, 3), 0u);
    const ivec4 first = Item(vb, 0);
    // Three quads are already stored, so the triangle's data starts at vertex 3 * 4 = 12 and index
    // 3 * 6 = 18, although its record is first.
    EXPECT_EQ(first.vstart, 12);
    EXPECT_EQ(first.istart, 18);
    // The old third record moved from position 2 to 3 but still points at the same vertices, since
    // no vertex data moved.
    EXPECT_EQ(Item(vb, 3).vstart, 8);
    EXPECT_EQ(vertex_buffer_size(vb), 4u);
    vertex_buffer_delete(vb);
}

TEST(ToolkitVertexBuffer, ErasingAnItemRenumbersTheLaterOnes)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    const Vertex a[4] = {V(0), V(1), V(2), V(3)};
    const Vertex b[4] = {V(10), V(11), V(12), V(13)};
    const Vertex c[3] = {V(20), V(21), V(22)};
    const GLuint tri[] = {0, 1, 2};
    vertex_buffer_push_back(vb, a, 4, kQuad, 6);
    vertex_buffer_push_back(vb, b, 4, kQuad, 6);
    vertex_buffer_push_back(vb, c, 3, tri, 3);

    // Takes out 4 vertices and 6 indices. Later items then start 4 vertices and 6 indices earlier,
    // and their index values drop by 4: the triangle's 8, 9, 10 become 4, 5, 6.
    vertex_buffer_erase(vb, 0);
    EXPECT_EQ(vertex_buffer_size(vb), 2u);
    EXPECT_EQ(VertexXs(vb), (std::vector<float>{10, 11, 12, 13, 20, 21, 22}));
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    const ivec4 second = Item(vb, 0), third = Item(vb, 1);
    EXPECT_EQ(second.vstart, 0);
    EXPECT_EQ(second.istart, 0);
    EXPECT_EQ(third.vstart, 4);
    EXPECT_EQ(third.istart, 6);
    EXPECT_EQ(third.icount, 3);

    vertex_buffer_erase(vb, 1);  // the last item: nothing else moves
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(VertexXs(vb), (std::vector<float>{10, 11, 12, 13}));
    EXPECT_EQ(vb->state, 1);

    vertex_buffer_clear(vb);
    EXPECT_EQ(vertex_buffer_size(vb), 0u);
    EXPECT_EQ(vb->vertices->size, 0u);
    EXPECT_EQ(vb->indices->size, 0u);
    vertex_buffer_delete(vb);
}

TEST(ToolkitVertexBuffer, SingleArrayOperationsRenumberOnlyForVertices)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    const Vertex four[4] = {V(0), V(1), V(2), V(3)};
    vertex_buffer_push_back_vertices(vb, four, 4);
    const GLuint indices[] = {0, 1, 2, 3};
    vertex_buffer_push_back_indices(vb, indices, 4);

    // Two vertices in front of vertex 1: every index naming vertex 1 or a
    // later one follows its vertex.
    const Vertex two[2] = {V(8), V(9)};
    vertex_buffer_insert_vertices(vb, 1, two, 2);
    EXPECT_EQ(VertexXs(vb), (std::vector<float>{0, 8, 9, 1, 2, 3}));
    // Index 0 lies before the insertion point and stays; 1, 2 and 3 each rise by 2.
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{0, 3, 4, 5}));

    // The range is half open, so vertices 1 and 2 go. Indices 3, 4 and 5 drop by 2, which undoes
    // the insertion.
    vertex_buffer_erase_vertices(vb, 1, 3);
    EXPECT_EQ(VertexXs(vb), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{0, 1, 2, 3}));

    // There is no vertex 7. Indices inserted this way are stored as given, neither offset nor
    // checked against the vertex count.
    const GLuint more[] = {7, 7};
    vertex_buffer_insert_indices(vb, 1, more, 2);
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{0, 7, 7, 1, 2, 3}));
    vertex_buffer_erase_indices(vb, 0, 3);
    EXPECT_EQ(Indices(vb), (std::vector<GLuint>{1, 2, 3}));
    EXPECT_EQ(VertexXs(vb), (std::vector<float>{0, 1, 2, 3}));
    vertex_buffer_delete(vb);
}

TEST(ToolkitVertexBuffer, PrintDumpsCountsAndLayout)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,color:4Bn,odd:2x");
    // One vertex of this format: 12 bytes of floats, 4 of colour and none for the unknown type, 16
    // in all.
    const unsigned char vertex[16] = {};
    vertex_buffer_push_back_vertices(vb, vertex, 1);
    testing::internal::CaptureStderr();
    vertex_buffer_print(vb);
    char expected[256];
    // The text for %p differs between C libraries, so the expected string is made with the same
    // conversion. The unknown type prints as GL_VOID at offset 16, where the known attributes end.
    snprintf(expected, sizeof expected,
             "1 vertices, 0 indices\nvertex : 3xGL_FLOAT (+%p)\ncolor : 4xGL_UNSIGNED_BYTE "
             "(+%p)\nodd : 2xGL_VOID (+%p)\n",
             (void*)0, (void*)(uintptr_t)12, (void*)(uintptr_t)16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    vertex_buffer_delete(vb);
}

}  // namespace
