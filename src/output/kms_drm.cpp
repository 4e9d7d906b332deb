// The KMS output's calls on a real card: libdrm's functions, and the dumb-buffer ioctls.
#include <poll.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "kms_calls.h"

namespace {

// Looks through the plane's properties for the one named "type" and returns its value; -1 means
// that the properties could not be read or that none has the name. The property's id differs
// between drivers, so it is found by name.
int plane_type(int fd, uint32_t plane_id) {
    drmModeObjectProperties* props =
        drmModeObjectGetProperties(fd, plane_id, DRM_MODE_OBJECT_PLANE);
    if (props == nullptr) {
        return -1;
    }
    int type = -1;
    for (uint32_t i = 0; i < props->count_props && type < 0; i++) {
        drmModePropertyRes* p = drmModeGetProperty(fd, props->props[i]);
        if (p != nullptr && std::strcmp(p->name, "type") == 0) {
            type = static_cast<int>(props->prop_values[i]);
        }
        drmModeFreeProperty(p);
    }
    drmModeFreeObjectProperties(props);
    return type;
}

// Returns 0 or a negative errno, and writes the three results only on success. The pitch is the
// driver's choice: a row of 1366 pixels at 32 bpp needs 5464 bytes, but may be padded to 5504, so
// rows must be stepped by *pitch.
int create_dumb(int fd, uint32_t width, uint32_t height, uint32_t bpp, uint32_t* handle,
                uint32_t* pitch, uint64_t* size) {
    drm_mode_create_dumb create{};
    create.width = width;
    create.height = height;
    create.bpp = bpp;
    if (drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &create) != 0) {
        return -errno;
    }
    *handle = create.handle;
    *pitch = create.pitch;
    *size = create.size;
    return 0;
}

// The ioctl maps nothing itself: it returns an offset that stands for the buffer, which mmap on
// the card's own fd then turns into memory.
void* map_dumb(int fd, uint32_t handle, uint64_t size) {
    drm_mode_map_dumb map{};
    map.handle = handle;
    if (drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0) {
        return nullptr;
    }
    void* p =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(map.offset));
    return p == MAP_FAILED ? nullptr : p;
}

void unmap_dumb(void* pixels, uint64_t size) {
    munmap(pixels, size);
}

int destroy_dumb(int fd, uint32_t handle) {
    drm_mode_destroy_dumb destroy{};
    destroy.handle = handle;
    return drmIoctl(fd, DRM_IOCTL_MODE_DESTROY_DUMB, &destroy) != 0 ? -errno : 0;
}

int set_crtc(int fd, uint32_t crtc_id, uint32_t fb_id, uint32_t x, uint32_t y, uint32_t* connectors,
             int count, drmModeModeInfo* mode) {
    return drmModeSetCrtc(fd, crtc_id, fb_id, x, y, connectors, count, mode) != 0 ? -errno : 0;
}

// drmModePageFlip already returns a negative errno, so it is passed on, where set_crtc has to read
// errno.
int page_flip(int fd, uint32_t crtc_id, uint32_t fb_id, uint32_t flags, void* data) {
    const int r = drmModePageFlip(fd, crtc_id, fb_id, flags, data);
    return r < 0 ? r : 0;
}

// Empty because wait_flip goes by drmHandleEvent's result, not by the callback.
void flip_done(int, unsigned int, unsigned int, unsigned int, void*) {}

// Returns 1 once an event has been handled, 0 when timeout_ms passes without one, or a negative
// errno.
int wait_flip(int fd, int timeout_ms) {
    bool done = false;
    drmEventContext events{};
    events.version = 2;
    events.page_flip_handler = flip_done;
    // The event names no buffer of ours: any flip of this card's that completes is ours, as
    // the output asks for one at a time.
    while (!done) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return -errno;
        }
        if (r == 0) {
            return 0;
        }
        // poll reports these bits although only POLLIN is asked for.
        if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return -ENODEV;
        }
        if (drmHandleEvent(fd, &events) != 0) {
            return errno != 0 ? -errno : -EIO;
        }
        done = true;
    }
    return 1;
}

// Filled by position, so the order must match the members of kms_calls. drmIsMaster and
// drmSetMaster have the same signature: swapped, they would still compile.
const kms_calls DRM_CALLS = {
    drmSetClientCap,
    drmIsMaster,
    drmSetMaster,
    drmModeGetResources,
    drmModeFreeResources,
    drmModeGetConnector,
    drmModeFreeConnector,
    drmModeGetEncoder,
    drmModeFreeEncoder,
    drmModeGetCrtc,
    drmModeFreeCrtc,
    drmModeGetPlaneResources,
    drmModeFreePlaneResources,
    drmModeGetPlane,
    drmModeFreePlane,
    plane_type,
    create_dumb,
    map_dumb,
    unmap_dumb,
    destroy_dumb,
    drmModeAddFB2,
    drmModeRmFB,
    set_crtc,
    page_flip,
    wait_flip,
};

}  // namespace

const kms_calls* kms_drm_calls() {
    return &DRM_CALLS;
}
