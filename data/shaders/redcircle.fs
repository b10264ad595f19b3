// The red circle: the grid spins so fast that every square draws a ring,
// and the target is cleared only now and then, so the rings pile up into a
// disc of glowing red circles. Each square is a comet, a hot head with a
// tail fading along the ring it travels; comets are half transparent, so a
// ring grows brighter the more often it is drawn over. Inner rings burn
// orange, outer ones deep red; the rings carry the fibres of the eye
// picture's iris, so the disc reads as one huge red iris; rings drawn while
// the grid was near stay brighter than those drawn far away, and the frame's
// edges are a little darker.
#version 120
#extension GL_EXT_gpu_shader4 : enable
#extension GL_ARB_shader_texture_lod : enable

uniform float width;
uniform float height;
uniform sampler2D texture0;

varying vec2 grid_xy;
varying vec2 head;
varying vec2 out_dir;     // from the grid's centre through the head
varying float distance;
flat varying float fibre_lod;

const float TAN_ARC = 1.26;  // tan(0.9): the tail's end, behind the head
const float HALF = 0.55;

void main()
{
    float radius = length(head);
    float r = length(grid_xy);
    // How far behind the head, as the tangent of the angle (no trigonometry:
    // this runs for every fragment of every comet).
    float ahead = dot(grid_xy, vec2(-out_dir.y, out_dir.x)), outwards = dot(grid_xy, out_dir);
    float behind = -ahead / max(outwards, 1e-3);
    float across = abs(r - radius) / HALF;
    float along = behind / TAN_ARC;
    float in_head = length(grid_xy - head) / HALF;
    float tail = (ahead <= 0.0 && along <= 1.0 && outwards > 0.0) ? (1.0 - smoothstep(0.5, 1.0, across)) * (1.0 - along) : 0.0;
    float shape = max(tail * tail, 1.0 - smoothstep(0.6, 1.0, in_head));
    if (shape <= 0.004) discard;

    float ring = clamp(radius / 65.0, 0.0, 1.0);
    vec3 colour = mix(vec3(1.0, 0.3, 0.1), vec3(0.6, 0.0, 0.04), smoothstep(0.05, 0.7, ring));
    colour = mix(colour, vec3(1.0, 0.62, 0.4), (1.0 - smoothstep(0.0, 0.9, in_head)) * 0.5);

    // The iris picture read round a ring of its own, at the point's angle.
    vec2 iris_uv = 0.5 + (0.1 + 0.09 * ring) * grid_xy / max(r, 1e-3);
    float fibre = texture2DLod(texture0, iris_uv, fibre_lod).r;
    colour *= 0.6 + 0.7 * fibre;

    float near = clamp((230.0 - distance) / 200.0, 0.0, 1.0);
    colour *= 0.5 + 0.55 * near;
    vec2 screen = gl_FragCoord.xy / vec2(width, height) - 0.5;
    colour *= 1.0 - 0.7 * dot(screen, screen);
    gl_FragColor = vec4(colour, 0.5 * shape);
}
