// vertex_attribute_t: one component group of an interleaved vertex
// (position, texture coordinate, colour), described by a short text such as
// "tex_coord:2f" and bound by name to whatever shader program is current when
// the vertex buffer draws.
//
// Description grammar: NAME ':' SIZE TYPE ['n']
//   SIZE  one character, the component count as a digit (not otherwise
//         checked; a character that gives a count below 1 is rejected)
//   TYPE  b GL_BYTE, B GL_UNSIGNED_BYTE, s GL_SHORT, S GL_UNSIGNED_SHORT,
//         i GL_INT, I GL_UNSIGNED_INT, f GL_FLOAT; any other letter gives type 0
//   n     fixed-point components are normalised when read
// Anything after that is ignored. Parse errors print one of these on stderr
// and yield no attribute (null):
//   "Vertex attribute format not understood ('%s')\n"  (no ':', or a size below 1)
//   "No size specified for '%s' attribute\n"
//   "No format specified for '%s' attribute\n"
//
// Binding: the location is looked up with glGetAttribLocation in the program
// that is current at the first draw (none current, or no such attribute: the
// attribute stays off for that draw and the lookup is retried next time).
// A location once found is kept for the attribute's whole life.
//
// Attributes are made by vertex_buffer_new from its format string and owned by
// that buffer. strndup, which the parser uses to cut names out of the
// description, is the C library's (POSIX): a new string of at most n
// characters, null when the allocation fails.
#pragma once

#include <GL/glew.h>
#include <string.h>

typedef struct vertex_attribute_t {
    GLchar*    name;        // owned copy; also the shader's attribute name
    GLuint     index;       // location in the program, (GLuint)-1 until found
    GLint      size;        // component count, > 0
    GLenum     type;        // component type, 0 if the letter was unknown
    GLboolean  normalized;  // fixed-point values normalised when read
    GLsizei    stride;      // bytes from one vertex to the next
    GLvoid*    pointer;     // byte offset of this attribute inside a vertex
    void (*enable)(void*);  // unused: nothing sets or calls it
} vertex_attribute_t;

// New attribute with a copy of `name` and index -1. Precondition: size > 0.
vertex_attribute_t* vertex_attribute_new(const GLchar* name, GLint size, GLenum type,
                                         GLboolean normalized, GLsizei stride,
                                         GLvoid* pointer);

// Frees the name copy and the record.
void vertex_attribute_delete(vertex_attribute_t* self);

// Parses one "name:SIZE TYPE[n]" description into a new attribute with
// stride 0 and offset 0, or prints why it cannot and returns null.
vertex_attribute_t* vertex_attribute_parse(const char* format);

// Enables the attribute array and points it into the bound GL_ARRAY_BUFFER,
// looking its location up in the current program first if needed.
void vertex_attribute_enable(vertex_attribute_t* attr);
