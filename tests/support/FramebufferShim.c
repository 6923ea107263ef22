/* A framebuffer for Qt's linuxfb platform on a machine without one, for tests
 * only: preloaded into the programs a test starts, it makes a plain file of
 * the test's stand in for the framebuffer device. Qt opens the file itself
 * (linuxfb:fb=PATH) and maps it shared, so whatever the program shows lands in
 * the file, where the test reads it as a picture; this library answers the
 * device's ioctls for that file, which a plain file would refuse:
 *   FBIOGET_VSCREENINFO, FBIOGET_FSCREENINFO  the screen: 32-bit pixels
 *                                            (0x00RRGGBB), R8_TEST_FB_SIZE
 *                                            ("WxH", 640x480 when unset)
 *   FBIOPUT_VSCREENINFO                      the same mode only
 *   FBIOPAN_DISPLAY                          no panning (offsets 0)
 *   FBIOBLANK                                taken
 * R8_TEST_FRAMEBUFFER names the file. The file is grown to the screen's size
 * when the screen is asked for, so the mapping never reaches past its end.
 * Every other call, and every call on another file, goes to the C library. */
#define _GNU_SOURCE
/* The build's 64-bit time definition would rename the C library's ioctl in
 * its headers; this file names the symbols itself. */
#undef _TIME_BITS

#include <dlfcn.h>
#include <errno.h>
#include <linux/fb.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

static void screen_size(unsigned* width, unsigned* height)
{
    *width = 640;
    *height = 480;
    const char* size = getenv("R8_TEST_FB_SIZE");
    unsigned w = 0, h = 0;
    if (size && sscanf(size, "%ux%u", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
        *width = w;
        *height = h;
    }
}

/* Whether `fd` is the file that stands for the framebuffer. */
static int is_framebuffer(int fd)
{
    const char* path = getenv("R8_TEST_FRAMEBUFFER");
    struct stat file, named;
    if (!path || !*path || fstat(fd, &file) != 0 || stat(path, &named) != 0) return 0;
    return S_ISREG(file.st_mode) && file.st_dev == named.st_dev && file.st_ino == named.st_ino;
}

static void variable_info(struct fb_var_screeninfo* v)
{
    memset(v, 0, sizeof *v);
    screen_size(&v->xres, &v->yres);
    v->xres_virtual = v->xres;
    v->yres_virtual = v->yres;
    v->bits_per_pixel = 32;
    v->red.offset = 16;
    v->red.length = 8;
    v->green.offset = 8;
    v->green.length = 8;
    v->blue.offset = 0;
    v->blue.length = 8;
    v->activate = FB_ACTIVATE_NOW;
    /* The size in millimetres is not known: Qt takes 100 dots an inch. */
}

static int fixed_info(int fd, struct fb_fix_screeninfo* f)
{
    unsigned width, height;
    screen_size(&width, &height);
    memset(f, 0, sizeof *f);
    snprintf(f->id, sizeof f->id, "r8-test-fb");
    f->smem_len = width * height * 4;
    f->type = FB_TYPE_PACKED_PIXELS;
    f->visual = FB_VISUAL_TRUECOLOR;
    f->line_length = width * 4;
    struct stat file;
    if (fstat(fd, &file) != 0) return -1;
    if (file.st_size < (off_t)f->smem_len && ftruncate(fd, (off_t)f->smem_len) != 0) return -1;
    return 0;
}

/* The answer for the framebuffer; 1 when the request was one of its own. */
static int answer(int fd, unsigned long request, void* arg, int* result)
{
    const int takesScreenInfo = request == FBIOGET_VSCREENINFO || request == FBIOGET_FSCREENINFO ||
                                request == FBIOPUT_VSCREENINFO || request == FBIOPAN_DISPLAY;
    if (takesScreenInfo && !arg) {
        errno = EFAULT;
        *result = -1;
        return 1;
    }
    switch (request) {
    case FBIOGET_VSCREENINFO:
        variable_info((struct fb_var_screeninfo*)arg);
        *result = 0;
        return 1;
    case FBIOGET_FSCREENINFO:
        *result = fixed_info(fd, (struct fb_fix_screeninfo*)arg);
        return 1;
    case FBIOPUT_VSCREENINFO: {
        const struct fb_var_screeninfo* asked = (const struct fb_var_screeninfo*)arg;
        struct fb_var_screeninfo mode;
        variable_info(&mode);
        const int same = asked->xres == mode.xres && asked->yres == mode.yres &&
                         asked->bits_per_pixel == mode.bits_per_pixel && asked->xoffset == 0 && asked->yoffset == 0;
        if (same)
            variable_info((struct fb_var_screeninfo*)arg);
        else
            errno = EINVAL;
        *result = same ? 0 : -1;
        return 1;
    }
    case FBIOPAN_DISPLAY: {
        const struct fb_var_screeninfo* asked = (const struct fb_var_screeninfo*)arg;
        const int origin = asked->xoffset == 0 && asked->yoffset == 0;
        if (!origin) errno = EINVAL;
        *result = origin ? 0 : -1;
        return 1;
    }
    case FBIOBLANK:
        *result = 0;
        return 1;
    default:
        return 0;
    }
}

static int forward(const char* name, int fd, unsigned long request, void* arg)
{
    ioctl_fn next = (ioctl_fn)dlsym(RTLD_NEXT, name);
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, request, arg);
}

static int shim_ioctl(const char* name, int fd, unsigned long request, void* arg)
{
    int result = 0;
    if (is_framebuffer(fd) && answer(fd, request, arg, &result)) return result;
    return forward(name, fd, request, arg);
}

int r8_fb_ioctl(int fd, unsigned long request, ...) __asm__("ioctl");
int r8_fb_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    return shim_ioctl("ioctl", fd, request, arg);
}

/* A 32-bit program built with 64-bit times calls this name. */
int r8_fb_ioctl_time64(int fd, unsigned long request, ...) __asm__("__ioctl_time64");
int r8_fb_ioctl_time64(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    return shim_ioctl("__ioctl_time64", fd, request, arg);
}

/* Under the user-mode emulator the preload reaches each program through the
 * emulator's QEMU_SET_ENV, which the programs hand on to the programs they
 * start. Left in the environment too, it would reach the next emulator itself,
 * a host program whose loader cannot take this library and says so. */
__attribute__((constructor)) static void hand_on_through_the_emulator_only(void)
{
    const char* through = getenv("QEMU_SET_ENV");
    if (through && strstr(through, "LD_PRELOAD=")) unsetenv("LD_PRELOAD");
}
