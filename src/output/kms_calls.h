// The calls the KMS output makes of libdrm and of the card, gathered in one table so that the
// tests can put a fake card behind it (kms_drm_calls() is the real one). Each entry behaves as
// the libdrm function of the same name; the few that are not one function say what they do.
#pragma once

#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cstdint>

struct kms_calls {
    int (*set_client_cap)(int fd, uint64_t capability, uint64_t value);
    int (*is_master)(int fd);   // nonzero when fd is the card's master
    int (*set_master)(int fd);  // 0, or -1 with errno
    drmModeRes* (*get_resources)(int fd);
    void (*free_resources)(drmModeRes* res);
    drmModeConnector* (*get_connector)(int fd, uint32_t id);
    void (*free_connector)(drmModeConnector* connector);
    drmModeEncoder* (*get_encoder)(int fd, uint32_t id);
    void (*free_encoder)(drmModeEncoder* encoder);
    drmModeCrtc* (*get_crtc)(int fd, uint32_t id);
    void (*free_crtc)(drmModeCrtc* crtc);
    drmModePlaneRes* (*get_plane_resources)(int fd);
    void (*free_plane_resources)(drmModePlaneRes* res);
    drmModePlane* (*get_plane)(int fd, uint32_t id);
    void (*free_plane)(drmModePlane* plane);
    // The plane's "type" property (DRM_PLANE_TYPE_PRIMARY, ...), or -1 when it has none.
    int (*plane_type)(int fd, uint32_t plane_id);
    // A dumb buffer of width x height pixels of bpp bits: 0 and its handle, line length and
    // size in bytes, or -errno.
    int (*create_dumb)(int fd, uint32_t width, uint32_t height, uint32_t bpp, uint32_t* handle,
                       uint32_t* pitch, uint64_t* size);
    // The buffer mapped for writing, or null.
    void* (*map_dumb)(int fd, uint32_t handle, uint64_t size);
    void (*unmap_dumb)(void* pixels, uint64_t size);
    int (*destroy_dumb)(int fd, uint32_t handle);
    int (*add_fb2)(int fd, uint32_t width, uint32_t height, uint32_t format,
                   const uint32_t handles[4], const uint32_t pitches[4], const uint32_t offsets[4],
                   uint32_t* fb_id, uint32_t flags);
    int (*rm_fb)(int fd, uint32_t fb_id);
    int (*set_crtc)(int fd, uint32_t crtc_id, uint32_t fb_id, uint32_t x, uint32_t y,
                    uint32_t* connectors, int count, drmModeModeInfo* mode);
    int (*page_flip)(int fd, uint32_t crtc_id, uint32_t fb_id, uint32_t flags, void* data);
    // Waits at most timeout_ms for the flip event asked for by page_flip and takes it: 1 when
    // it came, 0 when the time ran out, -errno when the card could not be read.
    int (*wait_flip)(int fd, int timeout_ms);
};

const kms_calls* kms_drm_calls();
