// The KMS output: the choices of connector, mode, plane layout and CRTC, the two buffers, the
// flips and the restoring of what was shown before.
#include "kms.h"

#include <drm_fourcc.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "gfx_fast_variants.h"

namespace {

std::string num(uint64_t v) {
    return std::to_string(v);
}

// Takes the -errno values that the kms_calls entries return: -19 becomes strerror(19). Passing it
// a plain positive errno would give an unknown-error text.
std::string error_text(int negative_errno) {
    return std::strerror(-negative_errno);
}

// A flip that has not completed after this long never will: the CRTC is set instead.
constexpr int FLIP_TIMEOUT_MS = 1000;

// The layouts the output writes, in the order it prefers them: the frames' own words, then the
// conversions, the most bits first. Each with the layout's bits: depth, then red, green and
// blue offsets (8-bit channels at 24 and 32 bits; 5, 6, 5 at 16).
struct layout_entry {
    uint32_t format;
    const char* name;
    // Used twice: as the bits per pixel asked of create_dumb, and divided by 8 for the least line
    // length a buffer may have (24 bits give 3 bytes a pixel).
    uint32_t bits;
    uint32_t red, green, blue;
};
constexpr layout_entry LAYOUTS[] = {
    {DRM_FORMAT_XRGB8888, "XRGB8888", 32, 16, 8, 0},
    {DRM_FORMAT_XBGR8888, "XBGR8888", 32, 0, 8, 16},
    {DRM_FORMAT_RGBX8888, "RGBX8888", 32, 24, 16, 8},
    {DRM_FORMAT_BGRX8888, "BGRX8888", 32, 8, 16, 24},
    {DRM_FORMAT_RGB888, "RGB888", 24, 16, 8, 0},
    {DRM_FORMAT_BGR888, "BGR888", 24, 0, 8, 16},
    {DRM_FORMAT_RGB565, "RGB565", 16, 11, 5, 0},
    {DRM_FORMAT_BGR565, "BGR565", 16, 0, 5, 11},
};

// Null for a format outside LAYOUTS. The format that choose() settles on is either taken from
// LAYOUTS or its default XRGB8888, so kms_begin can use the result without a null check; the
// callers that take any format check it.
const layout_entry* layout_for(uint32_t format) {
    for (const layout_entry& l : LAYOUTS) {
        if (l.format == format) {
            return &l;
        }
    }
    return nullptr;
}

std::string mode_text(const drmModeModeInfo& m) {
    const uint64_t mhz = kms_refresh_mhz(m);
    std::string text = num(m.hdisplay) + "x" + num(m.vdisplay);
    return mhz != 0 ? text + " at " + kms_refresh_text(mhz) : text;
}

std::string connector_name(const drmModeConnector& c) {
    const char* type = drmModeGetConnectorTypeName(c.connector_type);
    return std::string(type != nullptr ? type : "Unknown") + "-" + num(c.connector_type_id);
}

// What is held between frames.
struct output {
    // Non-null from the moment kms_begin fills `active` until kms_end or a failed begin resets it.
    // kms_present, kms_mode_period_ns and kms_end test it to tell whether an output exists.
    const kms_calls* calls = nullptr;
    int fd = -1;
    std::string path;
    uint32_t connector_id = 0;
    uint32_t crtc_id = 0;
    drmModeModeInfo mode{};
    uint32_t format = 0;
    gfx_panel_format panel;
    bool direct = false;  // the frames' own words: copied as they are
    int32_t width = 0, height = 0;
    struct buffer {
        uint32_t handle = 0;
        uint32_t pitch = 0;
        uint64_t size = 0;
        uint8_t* pixels = nullptr;
        uint32_t fb = 0;
        // Says that create_dumb succeeded, so release_buffers does not have to read a meaning into
        // the handle's value.
        bool has_handle = false;
    } buffers[2];
    // Index of the buffer on the screen. kms_begin shows buffer 0, so the first frame is drawn
    // into buffer 1; from then on it changes only after a frame has been put on the CRTC.
    int front = 0;
    // Once set it stays set until the output ends: kms_present then skips page flips and goes
    // straight to set_crtc.
    bool fallback = false;
    // What the CRTC showed before: shown again at the end.
    bool saved_valid = false;
    uint32_t saved_fb = 0, saved_x = 0, saved_y = 0;
    drmModeModeInfo saved_mode{};
    bool saved_mode_valid = false;
};
output active;
// Nonzero while the CRTC shows this output's buffers and the signal handlers are in place. It is
// shared with on_signal, hence the volatile sig_atomic_t; whoever clears it takes on the
// restoring, so that it is done once.
volatile sig_atomic_t begun = 0;

struct sigaction previous_term, previous_int;

// Puts back what the CRTC showed before the show: its buffer and mode, or nothing at all
// when it was off. Only ioctls: a signal handler calls it too.
void restore_crtc() {
    if (!active.saved_valid) {
        return;
    }
    // A mode can only be set again together with a buffer to scan out, so both must have been
    // saved. Otherwise the other branch passes no buffer, connector or mode, which turns the CRTC
    // off.
    if (active.saved_mode_valid && active.saved_fb != 0) {
        active.calls->set_crtc(active.fd, active.crtc_id, active.saved_fb, active.saved_x,
                               active.saved_y, &active.connector_id, 1, &active.saved_mode);
    } else {
        active.calls->set_crtc(active.fd, active.crtc_id, 0, 0, 0, nullptr, 0, nullptr);
    }
}

// Restores the CRTC and then raises the same signal again. That signal is blocked while its
// handler runs, so the raised one is delivered on return, under the default action.
void on_signal(int sig) {
    if (begun != 0) {
        // Cleared before the restoring: the handler's mask is empty, so a SIGINT can interrupt the
        // handling of a SIGTERM, and it must then find nothing left to do.
        begun = 0;
        restore_crtc();
    }
    // SA_RESETHAND has put the default action back: the program ends as the signal ends it.
    raise(sig);
}

// Undoes the steps of kms_begin for each buffer in reverse: the frame-buffer object, the mapping,
// the dumb buffer. Each step has its own test, so a buffer that was only partly set up when
// kms_begin failed is released just as far as it got.
void release_buffers() {
    for (output::buffer& b : active.buffers) {
        if (b.fb != 0) {
            active.calls->rm_fb(active.fd, b.fb);
        }
        if (b.pixels != nullptr) {
            active.calls->unmap_dumb(b.pixels, b.size);
        }
        if (b.has_handle) {
            active.calls->destroy_dumb(active.fd, b.handle);
        }
        // Back to the empty state, so that a second call finds nothing to release.
        b = output::buffer{};
    }
}

// RAII for the records libdrm hands out.
template <typename T>
struct held {
    T* p;
    void (*release)(T*);
    held(T* value, void (*free_fn)(T*)) : p(value), release(free_fn) {}
    // Not copyable: two owners of one record would free it twice.
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    ~held() {
        if (p != nullptr) {
            release(p);
        }
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The card's choice for frames of width x height (0 x 0: the preferred mode's own size).
struct choice {
    uint32_t connector_id = 0;
    std::string connector;
    drmModeModeInfo mode{};
    uint32_t crtc_id = 0;
    uint32_t format = DRM_FORMAT_XRGB8888;
};

// Fills *out from the card in the order connector, mode, CRTC, layout, each step depending on the
// one before. It sets no mode and makes no buffer, so kms_probe can use it as well as kms_begin.
// On any result but ok, *why holds the reason and *out may be partly filled.
kms_result choose(const kms_calls* calls, int fd, const char* named, int32_t width, int32_t height,
                  choice* out, std::string* why) {
    // Without this capability the kernel lists only overlay planes, and the search below would
    // find no primary one. The result is not checked: if the card refuses, no primary plane is
    // found and the layout stays XRGB8888.
    calls->set_client_cap(fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1);
    held<drmModeRes> res(calls->get_resources(fd), calls->free_resources);
    if (!res) {
        *why = "not a KMS display device (" +
               std::string(std::strerror(errno != 0 ? errno : ENODEV)) +
               "); name a card such as /dev/dri/card0";
        return kms_result::failed;
    }
    const int count = std::max(res->count_connectors, 0);
    std::vector<kms_connector_info> infos;
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; i++) {
        held<drmModeConnector> c(calls->get_connector(fd, res->connectors[i]),
                                 calls->free_connector);
        if (!c) {
            // A connector that cannot be read is left out of both vectors. infos and ids therefore
            // stay in step, but their index is not that of res->connectors: with the second of
            // three unreadable, ids[1] is the third connector.
            continue;
        }
        infos.push_back({connector_name(*c.p), c->connection == DRM_MODE_CONNECTED,
                         std::max(c->count_modes, 0)});
        ids.push_back(c->connector_id);
    }
    bool no_display = false;
    const int pick = kms_pick_connector(infos, named, why, &no_display);
    if (pick < 0) {
        return no_display ? kms_result::no_display : kms_result::failed;
    }
    // Read again, because the record from the loop has been freed. The connector can disappear
    // between the two reads, hence the null check.
    held<drmModeConnector> conn(calls->get_connector(fd, ids[pick]), calls->free_connector);
    if (!conn) {
        *why = "the connector " + infos[pick].name + " went away";
        return kms_result::failed;
    }
    const int32_t w = width > 0 ? width : 0;
    const int32_t h = height > 0 ? height : 0;
    const int mode = kms_pick_mode(conn->modes, conn->count_modes, w, h, why);
    if (mode < 0) {
        *why = "the connector " + infos[pick].name + ": " + *why;
        return kms_result::failed;
    }
    out->connector_id = ids[pick];
    out->connector = infos[pick].name;
    out->mode = conn->modes[mode];

    // The CRTC: the one the connector's encoder drives now, else the first one that one of its
    // encoders can drive.
    int crtc_index = -1;
    // Turns a CRTC id into its position in res->crtcs. The possible_crtcs masks of encoders and
    // planes count by that position, not by id. An id that is not listed gives -1, and the search
    // over the encoders goes on.
    const auto index_of = [&](uint32_t crtc_id) {
        for (int i = 0; i < res->count_crtcs; i++) {
            if (res->crtcs[i] == crtc_id) {
                return i;
            }
        }
        return -1;
    };
    if (conn->encoder_id != 0) {
        held<drmModeEncoder> e(calls->get_encoder(fd, conn->encoder_id), calls->free_encoder);
        if (e && e->crtc_id != 0) {
            crtc_index = index_of(e->crtc_id);
        }
    }
    for (int i = 0; i < conn->count_encoders && crtc_index < 0; i++) {
        held<drmModeEncoder> e(calls->get_encoder(fd, conn->encoders[i]), calls->free_encoder);
        // The masks have 32 bits, and shifting 1u by 32 or more is undefined, so c stops at 31.
        // The first set bit wins: a mask of binary 0110 picks index 1. A null encoder skips the
        // loop.
        for (int c = 0; e && c < res->count_crtcs && c < 32 && crtc_index < 0; c++) {
            if ((e->possible_crtcs & (1u << c)) != 0) {
                crtc_index = c;
            }
        }
    }
    if (crtc_index < 0) {
        *why = "no CRTC of the card can drive the connector " + out->connector;
        return kms_result::failed;
    }
    out->crtc_id = res->crtcs[crtc_index];

    // The CRTC's primary plane and its layouts. A card that lists no planes takes XRGB8888,
    // which setting a CRTC always accepts (so does a CRTC beyond the planes' 32-bit masks).
    held<drmModePlaneRes> planes(crtc_index < 32 ? calls->get_plane_resources(fd) : nullptr,
                                 calls->free_plane_resources);
    for (uint32_t i = 0; planes && i < planes->count_planes; i++) {
        held<drmModePlane> p(calls->get_plane(fd, planes->planes[i]), calls->free_plane);
        // Skips planes that this CRTC cannot use and those that are not primary. The first plane
        // left decides the layout; when none is left, out->format keeps its default.
        if (!p || (p->possible_crtcs & (1u << crtc_index)) == 0 ||
            calls->plane_type(fd, p->plane_id) != DRM_PLANE_TYPE_PRIMARY) {
            continue;
        }
        if (!kms_pick_format(p->formats, p->count_formats, &out->format, why)) {
            *why = "the primary plane of " + out->connector + ": " + *why;
            return kms_result::failed;
        }
        break;
    }
    return kms_result::ok;
}

}  // namespace

// The first connector that passes the name test and has a display settles the matter: with modes
// its index is returned, without modes the result is -1 and later connectors are not tried. For
// example, HDMI-A-1 unconnected and DP-1 connected with 12 modes gives 1 when no name is asked
// for, and -1 with *no_display set when HDMI-A-1 is named.
int kms_pick_connector(const std::vector<kms_connector_info>& connectors, const char* name,
                       std::string* why, bool* no_display) {
    *no_display = false;
    const bool named = name != nullptr && name[0] != '\0';
    for (size_t i = 0; i < connectors.size(); i++) {
        const kms_connector_info& c = connectors[i];
        if (named && c.name != name) {
            continue;
        }
        if (!c.connected) {
            if (named) {
                *why = "the connector " + c.name + " has no display connected; connect one";
                *no_display = true;
                return -1;
            }
            continue;
        }
        if (c.modes == 0) {
            *why = "the connector " + c.name +
                   " offers no modes; check the display's cable, or give the kernel a mode "
                   "with video=" +
                   c.name + ":1024x768";
            return -1;
        }
        return static_cast<int>(i);
    }
    // Reached with a name only when no connector bears it, so the message lists the names that
    // exist. *no_display stays false then, as a wrong name says nothing about displays.
    if (named) {
        std::string names;
        for (const kms_connector_info& c : connectors) {
            names += (names.empty() ? "" : ", ") + c.name;
        }
        *why = "the card has no connector " + std::string(name) + " (it has " +
               (names.empty() ? std::string("none") : names) + ")";
    } else {
        *why = "no connector of the card has a display connected; connect one";
        *no_display = true;
    }
    return -1;
}

// With a preferred mode of 1920x1080, frames of 1024x768 take a 1024x768 mode if one is listed,
// else 1920x1080, where they fill only a corner. Frames of 2560x1440 without a mode of that size
// give -1. The probe's 0 x 0 matches no mode that has a size and fits them all, so it ends at the
// preferred mode.
int kms_pick_mode(const drmModeModeInfo* modes, int count, int32_t width, int32_t height,
                  std::string* why) {
    if (count <= 0) {
        *why = "no modes offered";
        return -1;
    }
    int preferred = 0;
    for (int i = 0; i < count; i++) {
        if ((modes[i].type & DRM_MODE_TYPE_PREFERRED) != 0) {
            preferred = i;
            break;
        }
    }
    const auto fits_exactly = [&](int i) {
        return modes[i].hdisplay == width && modes[i].vdisplay == height;
    };
    // Tested before the list is searched: several modes can share a size and differ in refresh,
    // and the preferred one should win over an earlier entry of the same size.
    if (fits_exactly(preferred)) {
        return preferred;
    }
    for (int i = 0; i < count; i++) {
        if (fits_exactly(i)) {
            return i;
        }
    }
    const drmModeModeInfo& m = modes[preferred];
    if (m.hdisplay == 0 || m.vdisplay == 0) {
        *why = "the preferred mode has no size";
        return -1;
    }
    // Exceeding the mode on one side is enough to refuse. kms_present relies on this: it copies
    // whole frames into buffers of the mode's size without clipping.
    if (width > m.hdisplay || height > m.vdisplay) {
        *why = "frames of " + std::to_string(width) + " x " + std::to_string(height) +
               " do not fit its mode " + num(m.hdisplay) + "x" + num(m.vdisplay) +
               "; start the show with -D " + num(m.hdisplay) + " " + num(m.vdisplay);
        return -1;
    }
    return preferred;
}

bool kms_pick_format(const uint32_t* formats, uint32_t count, uint32_t* format, std::string* why) {
    // The outer loop runs over LAYOUTS, so the order there decides and not the plane's own: a
    // plane that lists RGB565 before XBGR8888 gets XBGR8888. When nothing matches, *format is left
    // as it was.
    for (const layout_entry& l : LAYOUTS) {
        if (std::find(formats, formats + count, l.format) != formats + count) {
            *format = l.format;
            return true;
        }
    }
    std::string names;
    for (const layout_entry& l : LAYOUTS) {
        names += (names.empty() ? "" : ", ") + std::string(l.name);
    }
    *why = "it offers none of the layouts the show can write (" + names + ")";
    return false;
}

gfx_panel_layout kms_layout_of(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) {
    gfx_panel_layout l;
    const layout_entry* e = layout_for(format);
    // An unknown format gives a default-made layout rather than an error.
    if (e == nullptr) {
        return l;
    }
    // At 16 bits green has one bit more than the others: in RGB565 blue takes bits 0 to 4, green 5
    // to 10 and red 11 to 15.
    const uint32_t green = e->bits == 16 ? 6 : 8;
    const uint32_t other = e->bits == 16 ? 5 : 8;
    l.xres = width;
    l.yres = height;
    l.bits_per_pixel = e->bits;
    l.line_length = pitch;
    l.red = {e->red, other};
    l.green = {e->green, green};
    l.blue = {e->blue, other};
    // Widened before multiplying, so that the product is formed in 64 bits. A pitch of 4096 with
    // 768 lines gives 3145728 bytes.
    l.smem_len = uint64_t{pitch} * height;
    return l;
}

std::string kms_format_name(uint32_t format) {
    const layout_entry* e = layout_for(format);
    return e != nullptr ? e->name : "format " + num(format);
}

// Worked out from the timings because vrefresh holds whole hertz only. A clock of 148500 kHz with
// totals of 2200 x 1125 gives 148500000000 / 2475000 = 60000. Without a clock or totals, vrefresh
// is scaled instead, which also avoids dividing by zero.
uint64_t kms_refresh_mhz(const drmModeModeInfo& m) {
    const uint64_t total = uint64_t{m.htotal} * m.vtotal;
    if (total == 0 || m.clock == 0) {
        return uint64_t{m.vrefresh} * 1000;
    }
    // The clock is in kHz: pixels per second over pixels per refresh, in millihertz, rounded.
    return (uint64_t{m.clock} * 1000000 + total / 2) / total;
}

// Rounds first and splits afterwards, so that a carry reaches the whole hertz: 59996 becomes 6000
// hundredths and prints as 60.00 Hz. Fractions below 10 need the added zero, or 60050 would print
// as 60.5 instead of 60.05.
std::string kms_refresh_text(uint64_t mhz) {
    const uint64_t centi = (mhz + 5) / 10;
    const uint64_t frac = centi % 100;
    return num(centi / 100) + "." + (frac < 10 ? "0" : "") + num(frac) + " Hz";
}

int64_t kms_period_ns(const drmModeModeInfo& m) {
    const uint64_t total = uint64_t{m.htotal} * m.vtotal;
    if (total == 0 || m.clock == 0) {
        return m.vrefresh != 0 ? 1000000000 / static_cast<int64_t>(m.vrefresh) : 0;
    }
    // The clock is in kHz, so pixels per refresh times 1000000 over the clock is in nanoseconds;
    // adding half the clock rounds to the nearest. Totals of 2200 x 1125 at 148500 kHz give
    // 16666667.
    return static_cast<int64_t>((total * 1000000 + m.clock / 2) / m.clock);
}

// Passes 0 x 0 for the frames' size, which leads kms_pick_mode to the preferred mode. It neither
// asks to be master nor touches `active`, and *result is written only on ok.
kms_result kms_probe(const kms_calls* calls, int fd, const char* connector,
                     kms_probe_result* result, std::string* why) {
    choice c;
    const kms_result r = choose(calls, fd, connector, 0, 0, &c, why);
    if (r == kms_result::ok) {
        result->connector = c.connector;
        result->width = c.mode.hdisplay;
        result->height = c.mode.vdisplay;
        result->refresh_mhz = kms_refresh_mhz(c.mode);
    }
    return r;
}

kms_result kms_begin(const kms_calls* calls, int fd, const char* path, const char* connector,
                     int32_t width, int32_t height, std::string* text) {
    // There is one output at a time: an earlier one is ended first, which restores its CRTC and
    // releases its buffers before `active` is filled anew.
    kms_end();
    const std::string where = std::string(path) + ": ";
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > GFX_PANEL_MAX_SIDE ||
        static_cast<uint32_t>(height) > GFX_PANEL_MAX_SIDE) {
        *text = where + "frames of " + std::to_string(width) + " x " + std::to_string(height) +
                " cannot be shown";
        return kms_result::failed;
    }
    choice c;
    // Cleared so that choose() does not report an errno left over from earlier work when it cannot
    // read the card's resources.
    errno = 0;
    const kms_result r = choose(calls, fd, connector, width, height, &c, text);
    if (r != kms_result::ok) {
        *text = where + *text;
        return r;
    }
    // Only the DRM master may set modes and flip pages. This is settled before any buffer is made,
    // so returning here leaves nothing to release.
    if (calls->is_master(fd) == 0 && calls->set_master(fd) != 0) {
        *text = where +
                "another program holds the display (this program is not its DRM master); stop "
                "that program (a display server, another show) and start the show again";
        return kms_result::failed;
    }

    output o;
    o.calls = calls;
    o.fd = fd;
    o.path = path;
    o.connector_id = c.connector_id;
    o.crtc_id = c.crtc_id;
    o.mode = c.mode;
    o.format = c.format;
    o.width = width;
    o.height = height;
    // Must come before the buffers are made: the loop below fills active.buffers in place, and
    // fail() releases them through active.calls and active.fd.
    active = o;
    const layout_entry* e = layout_for(c.format);
    const auto fail = [&](const std::string& why) {
        release_buffers();
        active = output{};
        *text = where + why;
        return kms_result::failed;
    };
    for (output::buffer& b : active.buffers) {
        const int made = calls->create_dumb(fd, c.mode.hdisplay, c.mode.vdisplay, e->bits,
                                            &b.handle, &b.pitch, &b.size);
        if (made != 0) {
            return fail("cannot make a display buffer of " + mode_text(c.mode) + ": " +
                        error_text(made));
        }
        b.has_handle = true;
        const uint64_t row = uint64_t{c.mode.hdisplay} * (e->bits / 8);
        // The card may pad lines but not shorten them: 1920 pixels of RGB565 need 3840 bytes, so a
        // pitch of 4096 passes, and with 1080 lines the size must then be at least 4423680. Later
        // writes rely on both bounds.
        if (b.pitch < row || b.size < uint64_t{b.pitch} * c.mode.vdisplay) {
            return fail("the card made a display buffer smaller than its mode");
        }
        b.pixels = static_cast<uint8_t*>(calls->map_dumb(fd, b.handle, b.size));
        if (b.pixels == nullptr) {
            return fail("cannot map a display buffer: " + std::string(std::strerror(errno)));
        }
        // Zero is black in each of the layouts. A frame smaller than the mode never writes outside
        // its corner, so this one clearing keeps the rest black in both buffers.
        std::memset(b.pixels, 0, b.size);
        const uint32_t handles[4] = {b.handle, 0, 0, 0};
        const uint32_t pitches[4] = {b.pitch, 0, 0, 0};
        const uint32_t offsets[4] = {0, 0, 0, 0};
        if (calls->add_fb2(fd, c.mode.hdisplay, c.mode.vdisplay, c.format, handles, pitches,
                           offsets, &b.fb, 0) != 0) {
            b.fb = 0;
            return fail("the card refuses a display buffer in " + std::string(e->name) + ": " +
                        std::strerror(errno));
        }
    }
    const gfx_panel_layout layout =
        kms_layout_of(c.format, c.mode.hdisplay, c.mode.vdisplay, active.buffers[0].pitch);
    active.panel = gfx_panel_format_of(layout);
    active.direct = c.format == DRM_FORMAT_XRGB8888;

    // Read before set_crtc below, which replaces this state. If the CRTC cannot be read, the saved
    // fields keep their zeros and restore_crtc will turn it off.
    held<drmModeCrtc> before(calls->get_crtc(fd, c.crtc_id), calls->free_crtc);
    if (before) {
        active.saved_fb = before->buffer_id;
        active.saved_x = before->x;
        active.saved_y = before->y;
        active.saved_mode = before->mode;
        active.saved_mode_valid = before->mode_valid != 0;
    }
    const int set = calls->set_crtc(fd, c.crtc_id, active.buffers[0].fb, 0, 0, &active.connector_id,
                                    1, &active.mode);
    if (set != 0) {
        return fail("cannot set the mode " + mode_text(c.mode) + " on " + c.connector + ": " +
                    error_text(set));
    }
    // Set only once the mode is in place, so a begin that fails earlier has nothing to restore.
    // This and begun come before the handlers are installed, so that on_signal finds complete
    // state.
    active.saved_valid = true;
    begun = 1;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &previous_term);
    sigaction(SIGINT, &sa, &previous_int);

    *text = "KMS on " + std::string(path) + ", connector " + c.connector + ", mode " +
            mode_text(c.mode) + ", layout " + e->name +
            (active.direct ? " (the frames' own)" : " (converted)");
    return kms_result::ok;
}

int64_t kms_mode_period_ns() {
    return active.calls != nullptr ? kms_period_ns(active.mode) : 0;
}

void kms_copy_frame(const bitmap* frame, bool direct, const gfx_panel_format& panel,
                    uint8_t* pixels, uint32_t pitch) {
    if (!direct) {
        // When no kernel table has been chosen, the one for gfx_isa::none does the conversion.
        const gfx_kernels* k = gfx_kernel_table().chosen;
        gfx_panel_convert(k != nullptr ? k : gfx_kernels_for(gfx_isa::none), panel, frame, pixels,
                          pitch);
        return;
    }
    // The frames' own words: the unused top byte of XRGB8888 takes their alpha, which the
    // display ignores. Rows back to back on both sides are one copy.
    const size_t row = static_cast<size_t>(frame->width) * 4;
    // buffer_width counts pixels and pitch counts bytes. Frames 1024 wide have rows of 4096 bytes;
    // only if neither side has padding can the whole frame be copied at once. Otherwise each side
    // advances by its own stride.
    if (frame->buffer_width == frame->width && pitch == row) {
        std::memcpy(pixels, frame->pBitmap, row * static_cast<size_t>(frame->height));
        return;
    }
    for (int32_t y = 0; y < frame->height; y++) {
        std::memcpy(pixels + static_cast<size_t>(y) * pitch,
                    frame->pBitmap + static_cast<intptr_t>(y) * frame->buffer_width, row);
    }
}

// Draws into the hidden buffer, then shows it by a page flip, or by set_crtc once flips have
// failed. The wait for the flip event paces the caller to the display and makes sure that the old
// front buffer is off the screen before the next frame is drawn into it.
kms_shown kms_present(const bitmap* frame, std::string* why) {
    if (active.calls == nullptr) {
        *why = "the display is not set up";
        return kms_shown::failed;
    }
    // Besides ignoring the frame, this guards the copy below: only the size that kms_begin checked
    // against the mode is known to fit the buffers.
    if (frame->width != active.width || frame->height != active.height) {
        return kms_shown::shown;
    }
    const int back = 1 - active.front;
    output::buffer& b = active.buffers[back];
    kms_copy_frame(frame, active.direct, active.panel, b.pixels, b.pitch);
    kms_shown result = kms_shown::shown;
    // The message is put together before kms_end, which resets `active` and with it the path.
    // After that `b` is an emptied buffer, so callers must return at once.
    const auto lost = [&](const char* what, int error) {
        *why = active.path + ": " + what + ": " + error_text(error) +
               "; the display was removed or its driver failed, reconnect it and start the "
               "show again";
        kms_end();
        return kms_shown::failed;
    };
    if (!active.fallback) {
        const int flip = active.calls->page_flip(active.fd, active.crtc_id, b.fb,
                                                 DRM_MODE_PAGE_FLIP_EVENT, nullptr);
        // These errors mean that the device or the CRTC is gone, so setting the CRTC would not
        // help either. Any other refusal, such as -EINVAL, leads to the fallback.
        if (flip == -ENODEV || flip == -ENOENT || flip == -EIO) {
            return lost("cannot show a frame", flip);
        }
        if (flip != 0) {
            *why = active.path + ": the display refuses page flips (" + error_text(flip) +
                   "); the frames are shown by setting the CRTC from now on, without waiting "
                   "for the display's refresh";
            active.fallback = true;
            result = kms_shown::fell_back;
        } else {
            const int waited = active.calls->wait_flip(active.fd, FLIP_TIMEOUT_MS);
            if (waited < 0) {
                return lost("the display cannot be read", waited);
            }
            if (waited == 0) {
                *why = active.path + ": a page flip did not complete within " +
                       num(FLIP_TIMEOUT_MS / 1000) +
                       " second; the frames are shown by setting the CRTC from now on, without "
                       "waiting for the display's refresh";
                active.fallback = true;
                result = kms_shown::fell_back;
                // The flip that never completed may hold the CRTC: this frame is set now.
            } else {
                active.front = back;
                return result;
            }
        }
    }
    // Reached in fallback, including by the very frame whose flip was refused or timed out, so
    // that frame is still shown. `result` is fell_back for that frame and shown for later ones; if
    // this call fails too, the output ends.
    const int set = active.calls->set_crtc(active.fd, active.crtc_id, b.fb, 0, 0,
                                           &active.connector_id, 1, &active.mode);
    if (set != 0) {
        return lost("cannot show a frame", set);
    }
    active.front = back;
    return result;
}

void kms_end() {
    if (active.calls == nullptr) {
        return;
    }
    // Zero when the signal handler has already done the restoring. The program's earlier handlers
    // are put back first, so that on_signal can no longer start while the state it reads is being
    // taken down.
    if (begun != 0) {
        sigaction(SIGTERM, &previous_term, nullptr);
        sigaction(SIGINT, &previous_int, nullptr);
        begun = 0;
        restore_crtc();
    }
    // Only after restore_crtc: removing a frame buffer that is still on the screen makes the
    // kernel turn the CRTC off.
    release_buffers();
    active = output{};
}
