// fbdemo-fbmode: reads the mode of a frame-buffer device and prints the fbdemo command line
// whose frames match it ("FBDEMO_PANEL=device fbdemo -D W H" when the presenter converts them
// into the panel's layout), or says plainly why the device cannot show the frames and how to
// change its mode on that kind of driver.
//
//   fbdemo-fbmode [DEVICE]          DEVICE defaults to $FRAMEBUFFER, then /dev/fb0
//   fbdemo-fbmode --dump [DEVICE]   prints the mode as name=value lines
//   fbdemo-fbmode --mode FILE       judges a mode written by --dump (on another machine)
//   fbdemo-fbmode --kms [CARD]      the connector and mode the show's KMS output would take
//   fbdemo-fbmode --help | --version
//
// Exit status: 0 the mode fits, 2 it does not, 1 the device or file could not be read. With
// --kms: 0 a display is connected, 2 none is (or there is no card), 1 the card cannot be used.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices.h"
#include "fb_mode.h"
#include "gfx_file.h"
#include "output.h"
#include "tool_cli.h"

namespace {

const char USAGE[] =
    "usage: fbdemo-fbmode [--dump] [DEVICE]   (default $FRAMEBUFFER, then /dev/fb0)\n"
    "       fbdemo-fbmode --mode FILE         (a mode written by --dump)\n"
    "       fbdemo-fbmode --kms [CARD]        (default: the first card with a display)\n"
    "       fbdemo-fbmode --help | --version\n";

// Reads the mode of a device; false after saying why it could not.
bool read_device(const char* path, fb_var_screeninfo& var, fb_fix_screeninfo& fix) {
    // Without blocking: a FIFO would otherwise wait for a writer, and a device for whatever
    // its driver waits on. Only a character device can be a frame buffer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("%s: cannot open: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool read = false;
    if (fstat(fd, &st) != 0) {
        std::printf("%s: cannot read what it is: %s\n", path, std::strerror(errno));
    } else if (!S_ISCHR(st.st_mode)) {
        std::printf("%s: not a frame-buffer device: %s, not a character device\n", path,
                    gfx_file_kind(st.st_mode));
    } else if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 ||
               ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
        std::printf("%s: not a frame-buffer device: %s\n", path, std::strerror(errno));
    } else {
        read = true;
    }
    close(fd);
    return read;
}

// A mode written by --dump is a few hundred bytes; a file much larger is something else.
constexpr size_t MODE_MOST_BYTES = 65536;

// The fields without which a text is no mode: a mode written by --dump names them all.
const char* const REQUIRED_FIELDS[] = {"xres", "yres", "bits_per_pixel", "line_length"};

bool names_field(const std::string& text, const std::string& field) {
    const std::string start = field + "=";
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, start.size(), start) == 0) {
            return true;
        }
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return false;
}

// Reads a mode written by --dump. Only a regular file is opened (a FIFO would wait for a
// writer, a device could give bytes for ever), and it is read up to a bound.
bool read_mode_file(const char* path, fb_var_screeninfo& var, fb_fix_screeninfo& fix) {
    const char* kind = nullptr;
    FILE* in = gfx_open_regular_file(path, "rb", &kind);
    if (in == nullptr) {
        if (kind != nullptr) {
            std::printf("%s: not a mode written by --dump: %s, not a regular file\n", path, kind);
        } else {
            std::printf("%s: cannot open: %s\n", path, std::strerror(errno));
        }
        return false;
    }
    std::string text(MODE_MOST_BYTES + 1, '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    text.resize(got);
    if (failed) {
        std::printf("%s: cannot read: %s\n", path, std::strerror(errno));
        return false;
    }
    if (text.empty()) {
        std::printf("%s: empty, not a mode written by --dump\n", path);
        return false;
    }
    if (text.size() > MODE_MOST_BYTES) {
        std::printf("%s: more than %zu bytes, not a mode written by --dump\n", path,
                    MODE_MOST_BYTES);
        return false;
    }
    std::string error;
    if (!fb_mode_parse(text, var, fix, error)) {
        std::printf("%s: %s\n", path, error.c_str());
        return false;
    }
    for (const char* field : REQUIRED_FIELDS) {
        if (!names_field(text, field)) {
            std::printf("%s: names no %s, not a mode written by --dump\n", path, field);
            return false;
        }
    }
    return true;
}

// The name of a device under /sys/class/graphics: "fb1" for /dev/fb1, else "fb0".
std::string sysfs_name(const std::string& path) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    const bool fbn = base.size() > 2 && base.compare(0, 2, "fb") == 0 &&
                     base.find_first_not_of("0123456789", 2) == std::string::npos;
    return fbn ? base : "fb0";
}

// The kind of driver behind /sys/class/graphics/NAME: a DRM driver's emulation has its DRM
// device's drm/ folder beside it (older kernels name it "<driver>drmfb" too); the outputs are
// /sys/class/drm's card*-NAME entries, the connected ones first.
// A mode read from a file has only its id to tell.
fb_driver driver_of(const std::string& name, const std::string& id, bool on_this_machine) {
    namespace fs = std::filesystem;
    fb_driver d;
    std::error_code ec;
    d.drm = (id.size() >= 5 && id.compare(id.size() - 5, 5, "drmfb") == 0) ||
            (on_this_machine && fs::exists("/sys/class/graphics/" + name + "/device/drm", ec));
    if (!d.drm || !on_this_machine) {
        return d;
    }
    std::vector<std::string> connected, other;
    for (const auto& entry : fs::directory_iterator("/sys/class/drm", ec)) {
        const std::string base = entry.path().filename().string();
        const size_t dash = base.find('-');
        if (base.compare(0, 4, "card") != 0 || dash == std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        std::string state;
        std::getline(status, state);
        (state == "connected" ? connected : other).push_back(base.substr(dash + 1));
    }
    std::sort(connected.begin(), connected.end());
    std::sort(other.begin(), other.end());
    d.outputs = connected;
    d.outputs.insert(d.outputs.end(), other.begin(), other.end());
    return d;
}

// The KMS card's connector and mode that the show's output would take (on the card named, else
// the first with a display connected), as a line and the command line that shows the frames.
int report_kms(const char* named) {
    std::vector<std::string> cards;
    if (named != nullptr) {
        cards.emplace_back(named);
    } else {
        cards = output_cards();
    }
    if (cards.empty()) {
        std::puts("no KMS card: /dev/dri has no card0 to card15");
        return 2;
    }
    std::string first_reason;
    kms_result first = kms_result::ok;
    for (const std::string& card : cards) {
        kms_probe_result r;
        std::string why;
        const kms_result got = output_probe_card(card, nullptr, &r, &why);
        if (got == kms_result::ok) {
            std::printf("%s: connector %s, preferred mode %ux%u at %s\n", card.c_str(),
                        r.connector.c_str(), r.width, r.height,
                        kms_refresh_text(r.refresh_mhz).c_str());
            std::printf("FBDEMO_OUTPUT=kms:%s:%s fbdemo -D %u %u\n", card.c_str(),
                        r.connector.c_str(), r.width, r.height);
            return 0;
        }
        if (first_reason.empty()) {
            first_reason = why;
            first = got;
        }
    }
    std::printf("%s\n", first_reason.c_str());
    return first == kms_result::no_display ? 2 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc > 1 && tool_wants_help(argv[1])) {
        std::fputs(USAGE, stdout);
        return argc == 2 ? 0 : 1;
    }
    if (first == "--version") {
        std::puts("fbdemo-fbmode " FBDEMO_VERSION);
        return argc == 2 ? 0 : 1;
    }
    if (first == "--kms") {
        if (argc > 3 || (argc == 3 && argv[2][0] == '-')) {
            std::fputs(USAGE, stdout);
            return 1;
        }
        return report_kms(argc == 3 ? argv[2] : nullptr);
    }
    const bool dump = first == "--dump";
    const bool from_file = first == "--mode";
    const int operands = argc - 1 - ((dump || from_file) ? 1 : 0);
    if (operands > 1 || (from_file && operands != 1) ||
        (!dump && !from_file && !first.empty() && first[0] == '-')) {
        std::fputs(USAGE, stdout);
        return 1;
    }
    const char* path = operands == 1 ? argv[argc - 1] : fbdemo_framebuffer_path();

    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (!(from_file ? read_mode_file(path, var, fix) : read_device(path, var, fix))) {
        return 1;
    }
    if (dump) {
        std::fputs(fb_mode_dump(var, fix).c_str(), stdout);
        return 0;
    }

    const std::string name = sysfs_name(path);
    const fb_driver driver =
        driver_of(name, std::string(fix.id, strnlen(fix.id, sizeof fix.id)), !from_file);
    const fb_mode_report r = fb_mode_check(var, fix, name, driver);
    std::printf("%s: %s\n", path, fb_mode_describe(var, fix).c_str());
    if (r.usable) {
        if (!r.note.empty()) {
            std::printf("note: %s\n", r.note.c_str());
        }
        std::printf("%sfbdemo -D %d %d\n", r.presenter ? "FBDEMO_PANEL=device " : "", r.width,
                    r.height);
        return 0;
    }
    std::printf("fbdemo cannot show its frames correctly on %s:\n", path);
    for (const auto& p : r.problems) {
        std::printf("  - %s\n    fix: %s\n", p.reason.c_str(), p.fix.c_str());
    }
    return 2;
}
