// screenshot: saves the contents of an X window, found by its title, as PNG.
//   screenshot "VORNAK window" out/scene1.png
// Used by scripts/show when the show plays on a virtual display, and by
// end-to-end tests that look at the picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static Window FindWindow(Display* dpy, Window w, const char* title)
{
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; i++) found = FindWindow(dpy, children[i], title);
    if (children) XFree(children);
    return found;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: screenshot WINDOW-TITLE OUT.png\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "screenshot: cannot open the display\n");
        return 1;
    }
    Window w = FindWindow(dpy, DefaultRootWindow(dpy), argv[1]);
    if (!w) {
        fprintf(stderr, "screenshot: no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    // Read the window's rectangle from the root window: reading the window
    // itself fails for windows that are not entirely on the screen.
    XWindowAttributes attr, root_attr;
    XGetWindowAttributes(dpy, w, &attr);
    Window root = DefaultRootWindow(dpy), child;
    XGetWindowAttributes(dpy, root, &root_attr);
    int x0 = 0, y0 = 0;
    XTranslateCoordinates(dpy, w, root, 0, 0, &x0, &y0, &child);
    if (x0 < 0) { attr.width += x0; x0 = 0; }
    if (y0 < 0) { attr.height += y0; y0 = 0; }
    if (x0 + attr.width > root_attr.width) attr.width = root_attr.width - x0;
    if (y0 + attr.height > root_attr.height) attr.height = root_attr.height - y0;
    if (attr.width <= 0 || attr.height <= 0 || attr.map_state != IsViewable) {
        fprintf(stderr, "screenshot: the window is not visible\n");
        return 1;
    }
    XImage* image = XGetImage(dpy, root, x0, y0, attr.width, attr.height, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "screenshot: cannot read the window\n");
        return 1;
    }
    std::vector<unsigned char> rgb((size_t)attr.width * attr.height * 3);
    for (int y = 0; y < attr.height; y++) {
        for (int x = 0; x < attr.width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char* out = &rgb[((size_t)y * attr.width + x) * 3];
            out[0] = (unsigned char)((p & image->red_mask) >> 16);
            out[1] = (unsigned char)((p & image->green_mask) >> 8);
            out[2] = (unsigned char)(p & image->blue_mask);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(dpy);
    if (!stbi_write_png(argv[2], attr.width, attr.height, 3, rgb.data(), attr.width * 3)) {
        fprintf(stderr, "screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("screenshot: %s (%dx%d)\n", argv[2], attr.width, attr.height);
    return 0;
}
