// A KMS card in memory behind the output's table of calls: connectors, encoders, CRTCs and
// planes as a test sets them, dumb buffers in ordinary memory, and a log of what the output
// set, flipped and released. One card at a time (fake_card::current).
#pragma once

#include <drm_fourcc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kms_calls.h"

namespace fbtest {

// Blanking is fixed at 160 pixels and 45 lines, and the clock in kHz is rounded up so that the
// true refresh never drops below 60 Hz. For 64x48 the totals are 224 x 93 = 20832 pixels; times 60
// that is 1249920 Hz, stored as 1250 kHz, or about 60.004 Hz. Rounding down to 1249 would give
// 59.96 Hz.
inline drmModeModeInfo fake_mode(uint16_t w, uint16_t h, bool preferred = false) {
    drmModeModeInfo m{};
    m.hdisplay = w;
    m.vdisplay = h;
    m.htotal = static_cast<uint16_t>(w + 160);
    m.vtotal = static_cast<uint16_t>(h + 45);
    m.clock = static_cast<uint32_t>((uint64_t{m.htotal} * m.vtotal * 60 + 999) / 1000);  // 60 Hz
    m.vrefresh = 60;
    m.type = preferred ? DRM_MODE_TYPE_PREFERRED : 0;
    std::snprintf(m.name, sizeof m.name, "%ux%u", w, h);
    return m;
}

// Construct one before calling through calls(): the functions of the table take no card argument
// and find it by current(). Tests change the fields of the first group before or between calls and
// read the log afterwards.
struct fake_card {
    struct connector {
        uint32_t id;
        uint32_t type;
        uint32_t type_id;
        bool connected;
        std::vector<drmModeModeInfo> modes;
        uint32_t encoder;  // current encoder, 0: none
        std::vector<uint32_t> encoders;
    };
    struct encoder {
        uint32_t id;
        uint32_t crtc;  // 0: none
        // A mask of positions, not ids: bit i stands for crtcs[i]. The same holds for a plane's
        // mask.
        uint32_t possible_crtcs;
    };
    struct plane {
        uint32_t id;
        uint32_t possible_crtcs;
        int type;
        std::vector<uint32_t> formats;
    };
    struct dumb {
        std::vector<uint8_t> pixels;
        uint32_t width, height, pitch;
        bool mapped = false;
    };
    // One accepted set_crtc call. Only the first connector of the request is kept, 0 if there was
    // none; has_mode is false when the CRTC was turned off.
    struct set {
        uint32_t crtc, fb, connectors;
        bool has_mode;
        drmModeModeInfo mode;
    };

    std::vector<connector> connectors;
    std::vector<encoder> encoders;
    std::vector<uint32_t> crtcs;
    // The CRTCs' state as the output finds it.
    std::map<uint32_t, drmModeCrtc> crtc_state;
    std::vector<plane> planes;
    bool is_display = true;  // false: get_resources fails as on a device that is no card
    bool master = true;
    bool may_become_master = false;
    uint32_t pitch_padding = 0;  // bytes added to each line of a dumb buffer
    int set_crtc_result = 0;
    int flip_result = 0;            // page_flip's answer
    int wait_result = 1;            // wait_flip's answer
    int flips_before_failure = -1;  // after this many flips, flip_result holds; -1: at once

    // What the output did.
    std::map<uint32_t, dumb> dumbs;    // by handle
    std::map<uint32_t, uint32_t> fbs;  // fb id -> handle
    std::vector<set> sets;
    std::vector<uint32_t> flips;  // fb ids
    // Buffer handles and framebuffer ids share this counter and are not reused, so they stay apart
    // from the constructor's ids, all below 100.
    uint32_t next_id = 100;

    // The default card drives connector 31 through encoder 41 and CRTC 51. Tests alter these
    // records by index, such as planes[2] or the last mode, so their order matters.
    fake_card() {
        connectors.push_back({31,
                              DRM_MODE_CONNECTOR_VIRTUAL,
                              1,
                              true,
                              {fake_mode(1024, 768, true), fake_mode(800, 600), fake_mode(64, 48)},
                              41,
                              {41}});
        encoders.push_back({41, 51, 1});
        crtcs = {51, 52};
        drmModeCrtc before{};
        // Only CRTC 51 gets a state; get_crtc answers null for 52.
        before.crtc_id = 51;
        before.buffer_id = 7;  // the console's buffer
        before.mode = fake_mode(1024, 768, true);
        before.mode_valid = 1;
        crtc_state[51] = before;
        // Two decoys come first: plane 61 is primary, but its mask 2 means crtcs[1], that is CRTC
        // 52; plane 62 reaches CRTC 51 but is an overlay. Only 63 is both primary and usable on
        // CRTC 51, so a choice that ignores type or mask ends up with RGB565.
        planes.push_back({61, 2, DRM_PLANE_TYPE_PRIMARY, {DRM_FORMAT_RGB565}});
        planes.push_back({62, 1, DRM_PLANE_TYPE_OVERLAY, {DRM_FORMAT_RGB565}});
        planes.push_back(
            {63, 1, DRM_PLANE_TYPE_PRIMARY, {DRM_FORMAT_ARGB8888, DRM_FORMAT_XRGB8888}});
        current() = this;
    }
    // The output must have ended by now, since card() has nothing to refer to afterwards.
    ~fake_card() { current() = nullptr; }
    // current() holds this object's address, and a copy's destructor would clear it while the
    // original is still in use.
    fake_card(const fake_card&) = delete;
    fake_card& operator=(const fake_card&) = delete;

    static fake_card*& current() {
        static fake_card* card = nullptr;
        return card;
    }
    // Null for a framebuffer the output did not add, such as the console's 7.
    dumb* buffer_of_fb(uint32_t fb) {
        const auto f = fbs.find(fb);
        return f == fbs.end() ? nullptr : &dumbs[f->second];
    }

    static const kms_calls* calls();
};

namespace fake {

inline fake_card& card() {
    return *fake_card::current();
}

// The card's record of that id, or null.
template <typename T>
T* by_id(std::vector<T>& records, uint32_t id) {
    // The result points into the vector, so it holds only until records are added or removed.
    for (T& r : records) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}
template <typename T>
T* new_record() {
    // Zeroed, so a field that a getter leaves out reads as 0 or null. The memory comes from calloc
    // because free_record gives it back with free.
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

inline int set_client_cap(int, uint64_t, uint64_t) {
    return 0;
}
inline int is_master(int) {
    return card().master ? 1 : 0;
}
// Success is remembered, so a later is_master agrees. Refusal follows the C convention of -1 with
// errno, unlike the calls below that return a negative error number.
inline int set_master(int) {
    if (card().may_become_master) {
        card().master = true;
        return 0;
    }
    errno = EBUSY;
    return -1;
}
inline drmModeRes* get_resources(int) {
    if (!card().is_display) {
        errno = ENOTTY;
        return nullptr;
    }
    // Static because the returned record only borrows this array, which must outlive the call. The
    // next call refills it, so an earlier result's list does not stay valid.
    static std::vector<uint32_t> ids;
    ids.clear();
    for (const auto& c : card().connectors) {
        ids.push_back(c.id);
    }
    auto* r = new_record<drmModeRes>();
    r->count_connectors = static_cast<int>(ids.size());
    r->connectors = ids.data();
    r->count_crtcs = static_cast<int>(card().crtcs.size());
    r->crtcs = card().crtcs.data();
    return r;
}
// Releases the record alone: the arrays it points to belong to the card or to a static vector.
inline void free_record(void* p) {
    std::free(p);
}
inline void free_resources(drmModeRes* r) {
    free_record(r);
}
// The modes and encoders are the card's own arrays, not copies; a test must not resize them while
// the output holds the record.
inline drmModeConnector* get_connector(int, uint32_t id) {
    fake_card::connector* c = by_id(card().connectors, id);
    if (c == nullptr) {
        return nullptr;
    }
    auto* r = new_record<drmModeConnector>();
    r->connector_id = c->id;
    r->connector_type = c->type;
    r->connector_type_id = c->type_id;
    r->connection = c->connected ? DRM_MODE_CONNECTED : DRM_MODE_DISCONNECTED;
    r->count_modes = static_cast<int>(c->modes.size());
    r->modes = c->modes.data();
    r->encoder_id = c->encoder;
    r->count_encoders = static_cast<int>(c->encoders.size());
    r->encoders = c->encoders.data();
    return r;
}
inline void free_connector(drmModeConnector* c) {
    free_record(c);
}
inline drmModeEncoder* get_encoder(int, uint32_t id) {
    fake_card::encoder* e = by_id(card().encoders, id);
    if (e == nullptr) {
        return nullptr;
    }
    auto* r = new_record<drmModeEncoder>();
    r->encoder_id = e->id;
    r->crtc_id = e->crtc;
    r->possible_crtcs = e->possible_crtcs;
    return r;
}
inline void free_encoder(drmModeEncoder* e) {
    free_record(e);
}
inline drmModeCrtc* get_crtc(int, uint32_t id) {
    const auto s = card().crtc_state.find(id);
    if (s == card().crtc_state.end()) {
        return nullptr;
    }
    auto* r = new_record<drmModeCrtc>();
    *r = s->second;
    return r;
}
inline void free_crtc(drmModeCrtc* c) {
    free_record(c);
}
inline drmModePlaneRes* get_plane_resources(int) {
    static std::vector<uint32_t> ids;
    ids.clear();
    for (const auto& p : card().planes) {
        ids.push_back(p.id);
    }
    auto* r = new_record<drmModePlaneRes>();
    r->count_planes = static_cast<uint32_t>(ids.size());
    r->planes = ids.data();
    return r;
}
inline void free_plane_resources(drmModePlaneRes* r) {
    free_record(r);
}
inline drmModePlane* get_plane(int, uint32_t id) {
    fake_card::plane* p = by_id(card().planes, id);
    if (p == nullptr) {
        return nullptr;
    }
    auto* r = new_record<drmModePlane>();
    r->plane_id = p->id;
    r->possible_crtcs = p->possible_crtcs;
    r->count_formats = static_cast<uint32_t>(p->formats.size());
    r->formats = p->formats.data();
    return r;
}
inline void free_plane(drmModePlane* p) {
    free_record(p);
}
inline int plane_type(int, uint32_t id) {
    // Unknown ids give -1 because 0 is already a real type, DRM_PLANE_TYPE_OVERLAY.
    const fake_card::plane* p = by_id(card().planes, id);
    return p != nullptr ? p->type : -1;
}
inline int create_dumb(int, uint32_t w, uint32_t h, uint32_t bpp, uint32_t* handle, uint32_t* pitch,
                       uint64_t* size) {
    const uint32_t id = card().next_id++;
    fake_card::dumb d;
    d.width = w;
    d.height = h;
    // At 1024 pixels, 32 bits and a padding of 64, the pitch is 1024 * 4 + 64 = 4160 bytes, so
    // code that assumes width * 4 writes its lines in the wrong place.
    d.pitch = w * (bpp / 8) + card().pitch_padding;
    d.pixels.assign(size_t{d.pitch} * h, 0xEE);  // not black: the output must clear it
    *handle = id;
    *pitch = d.pitch;
    *size = d.pixels.size();
    // Moved only after the size has been read from it.
    card().dumbs[id] = std::move(d);
    return 0;
}
inline void* map_dumb(int, uint32_t handle, uint64_t) {
    // An unknown handle throws. The address stays good until destroy_dumb, as adding other buffers
    // does not move a map's entries.
    auto& d = card().dumbs.at(handle);
    d.mapped = true;
    return d.pixels.data();
}
inline void unmap_dumb(void* pixels, uint64_t) {
    // The caller passes only the address, so the buffer is found by comparing it.
    for (auto& [handle, d] : card().dumbs) {
        if (d.pixels.data() == pixels) {
            d.mapped = false;
        }
    }
}
inline int destroy_dumb(int, uint32_t handle) {
    // The pixels go at once; a second destroy of the same handle reports -ENOENT.
    return card().dumbs.erase(handle) == 1 ? 0 : -ENOENT;
}
inline int add_fb2(int, uint32_t, uint32_t, uint32_t, const uint32_t handles[4], const uint32_t[4],
                   const uint32_t[4], uint32_t* fb, uint32_t) {
    *fb = card().next_id++;
    // Just the first plane's handle is kept, enough for layouts with all their pixels in one
    // buffer.
    card().fbs[*fb] = handles[0];
    return 0;
}
inline int rm_fb(int, uint32_t fb) {
    return card().fbs.erase(fb) == 1 ? 0 : -ENOENT;
}
inline int set_crtc(int, uint32_t crtc, uint32_t fb, uint32_t, uint32_t, uint32_t* connectors,
                    int count, drmModeModeInfo* mode) {
    // Written as it happens, so that a test of a program ended by a signal sees it.
    std::fprintf(stderr, "set_crtc crtc %u fb %u\n", crtc, fb);
    // A refused call has already been printed but is not added to sets, so a test can check that
    // nothing was changed.
    if (card().set_crtc_result != 0) {
        return card().set_crtc_result;
    }
    // The mode is copied, since the caller's may be gone when the test looks.
    card().sets.push_back({crtc, fb, count > 0 ? connectors[0] : 0, mode != nullptr,
                           mode != nullptr ? *mode : drmModeModeInfo{}});
    return 0;
}
inline int page_flip(int, uint32_t, uint32_t fb, uint32_t flags, void*) {
    // Without the event flag there would be no completion for wait_flip to report.
    if ((flags & DRM_MODE_PAGE_FLIP_EVENT) == 0) {
        return -EINVAL;
    }
    fake_card& c = card();
    // With flips_before_failure 5 and flip_result -ENODEV, five flips are logged and the sixth is
    // refused; with -1 the first is. Refused flips are not logged, so the count stays put and
    // later ones fail too.
    if (c.flips_before_failure < 0 || static_cast<int>(c.flips.size()) >= c.flips_before_failure) {
        if (c.flip_result != 0) {
            return c.flip_result;
        }
    }
    c.flips.push_back(fb);
    return 0;
}
inline int wait_flip(int, int) {
    // The tests use 1 for a completed flip, 0 for one that timed out and a negative error number
    // for a card that cannot be read.
    return card().wait_result;
}

}  // namespace fake

// Defined down here because the table names the functions above. Entries are matched by position
// to the members of kms_calls; is_master and set_master, or destroy_dumb and rm_fb, share a
// signature, so the compiler would not notice them swapped.
inline const kms_calls* fake_card::calls() {
    static const kms_calls table = {
        fake::set_client_cap,
        fake::is_master,
        fake::set_master,
        fake::get_resources,
        fake::free_resources,
        fake::get_connector,
        fake::free_connector,
        fake::get_encoder,
        fake::free_encoder,
        fake::get_crtc,
        fake::free_crtc,
        fake::get_plane_resources,
        fake::free_plane_resources,
        fake::get_plane,
        fake::free_plane,
        fake::plane_type,
        fake::create_dumb,
        fake::map_dumb,
        fake::unmap_dumb,
        fake::destroy_dumb,
        fake::add_fb2,
        fake::rm_fb,
        fake::set_crtc,
        fake::page_flip,
        fake::wait_flip,
    };
    return &table;
}

}  // namespace fbtest
