/*
 * Turns a text description into an attribute record and later binds that record to the current
 * shader program. Parsing leaves stride and offset at 0, since both depend on the neighbouring
 * attributes and must be filled in before drawing. Enabling resolves the location on first success
 * and reuses it afterwards. Bad descriptions yield null, while failed allocations end the process.
 */
#include "toolkit/vertex-attribute.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void vertex_attribute_out_of_memory(int line)
{
    fprintf(stderr, "line %d: No more memory for allocating data\n", line);
    exit(EXIT_FAILURE);
}

vertex_attribute_t* vertex_attribute_new(const GLchar* name, GLint size, GLenum type,
                                         GLboolean normalized, GLsizei stride,
                                         GLvoid* pointer)
{
    assert( size > 0 );
    vertex_attribute_t* attribute = (vertex_attribute_t*)malloc(sizeof(vertex_attribute_t));
    if (!attribute) vertex_attribute_out_of_memory(__LINE__);
    // The record keeps its own copy, which lets the parser free its temporary name afterwards.
    attribute->name = (GLchar*)strdup(name);
    if (!attribute->name) vertex_attribute_out_of_memory(__LINE__);
    attribute->index = (GLuint)-1;
    attribute->size = size;
    attribute->type = type;
    attribute->normalized = normalized;
    attribute->stride = stride;
    attribute->pointer = pointer;
    attribute->enable = NULL;
    return attribute;
}

void vertex_attribute_delete(vertex_attribute_t* self)
{
    assert( self );
    free(self->name);
    free(self);
}

static GLenum vertex_attribute_type(char letter)
{
    switch (letter) {
    case 'b': return GL_BYTE;
    case 'B': return GL_UNSIGNED_BYTE;
    case 's': return GL_SHORT;
    case 'S': return GL_UNSIGNED_SHORT;
    case 'i': return GL_INT;
    case 'I': return GL_UNSIGNED_INT;
    case 'f': return GL_FLOAT;
    default:  return 0;
    }
}

// For example, "color:4Bn" gives name "color", size 4, type GL_UNSIGNED_BYTE and normalized
// GL_TRUE. The temporary name is freed on each path that returns.
vertex_attribute_t* vertex_attribute_parse(const char* format)
{
    const char* colon = strchr(format, ':');
    if (!colon) {
        fprintf(stderr, "Vertex attribute format not understood ('%s')\n", format);
        return NULL;
    }

    char* name = strndup(format, (size_t)(colon - format));
    if (!name) vertex_attribute_out_of_memory(__LINE__);

    const char* p = colon + 1;
    if (*p == '\0') {
        fprintf(stderr, "No size specified for '%s' attribute\n", name);
        free(name);
        return NULL;
    }
    // One character, read as a digit. A count below 1 cannot describe an
    // attribute (and would trip the constructor's precondition), so it is
    // refused like any other description we cannot read.
    GLint size = *p - '0';
    if (size < 1) {
        fprintf(stderr, "Vertex attribute format not understood ('%s')\n", format);
        free(name);
        return NULL;
    }
    ++p;
    if (*p == '\0') {
        fprintf(stderr, "No format specified for '%s' attribute\n", name);
        free(name);
        return NULL;
    }
    GLenum type = vertex_attribute_type(*p);
    ++p;
    // The type letter was not the terminator, so p is at worst on the terminator now, and a
    // missing 'n' reads as GL_FALSE.
    GLboolean normalized = (*p == 'n') ? GL_TRUE : GL_FALSE;

    vertex_attribute_t* attribute = vertex_attribute_new(name, size, type, normalized, 0, 0);
    free(name);
    return attribute;
}

void vertex_attribute_enable(vertex_attribute_t* attr)
{
    if (attr->index == (GLuint)-1) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (program == 0) return;
        attr->index = (GLuint)glGetAttribLocation((GLuint)program, attr->name);
        // glGetAttribLocation returns -1 for an unknown name, which the cast turns into the same
        // "not found" value, so the next call looks again.
        if (attr->index == (GLuint)-1) return;
    }
    glEnableVertexAttribArray(attr->index);
    // The pointer is a byte offset into the buffer bound to GL_ARRAY_BUFFER, so that buffer must
    // be bound before this call.
    glVertexAttribPointer(attr->index, attr->size, attr->type, attr->normalized,
                          attr->stride, attr->pointer);
}
